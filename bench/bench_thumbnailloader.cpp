#include "base/defaults.h"
#include "thumbs/thumbnailloader.h"

#include "imageio.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <benchmark/benchmark.h>

namespace {

// A 4000 x 3000 photograph-like JPEG (smooth gradients with some texture), written
// once per run.
const QString& photo()
{
    static const QString path = [] {
        imagev2<unsigned char> img;
        img.create(4000, 3000, 3);
        for (unsigned int y = 0; y < 3000; ++y) {
            unsigned char* p = img.pFirstPixel() + y * img.lineOffset();
            for (unsigned int x = 0; x < 4000; ++x, p += 3) {
                p[0] = static_cast<unsigned char>(x / 16 + ((x * 7 + y * 13) & 15));
                p[1] = static_cast<unsigned char>(y / 12);
                p[2] = static_cast<unsigned char>((x + y) / 28);
            }
        }
        const QString file = QDir::temp().filePath("tavelin_bench_4000x3000.jpg");
        imageIO::jpegSave(imageIO::jpegGetSaver(QFile::encodeName(file).constData(), img, 90));
        return file;
    }();
    return path;
}

} // namespace

// The chain's scaled decode: 1/8 DCT scale straight into the QImage.
static void BM_ThumbnailJpeg4000x3000(benchmark::State& state)
{
    const QString& file = photo();
    for (auto _ : state) {
        QImage out;
        if (!thumbnailLoader::loadJpeg(file, defaults::thumbnailSize, out))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_ThumbnailJpeg4000x3000)->Unit(benchmark::kMillisecond);

// For comparison, in the same run: Qt's own scaled read of the same file.
static void BM_QtReaderScaled4000x3000(benchmark::State& state)
{
    const QString& file = photo();
    for (auto _ : state) {
        QImageReader reader(file);
        reader.setScaledSize(QSize(500, 375));
        QImage out = reader.read();
        if (out.isNull())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_QtReaderScaled4000x3000)->Unit(benchmark::kMillisecond);
