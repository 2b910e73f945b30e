// Decoding the stored JPEG bytes of a cached thumbnail: what a warm folder load spends
// its time on. A 500x375 camera-photo thumbnail at quality 30.
#include "src/imageio.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

namespace {

QByteArray storedThumbnail()
{
    QImage picture(500, 375, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3 + (x ^ y)) % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 30);
    return bytes;
}

void loadFromData(benchmark::State& state)
{
    const QByteArray bytes = storedThumbnail();
    for (auto _ : state) {
        QImage picture;
        picture.loadFromData(bytes, "JPEG");
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(loadFromData);

void readerFast(benchmark::State& state)
{
    const QByteArray bytes = storedThumbnail();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setQuality(int(state.range(0)));
        QImage picture = reader.read();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(readerFast)->Arg(49)->Arg(75);

QImage decodeDirect(const QByteArray& bytes, bool islow)
{
    auto loader = imageIO::jpegGetLoader(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    loader->setThumbnailDecoding();
    if (islow)
        loader->decompressor().dct_method = JDCT_ISLOW;
    loader->scaleBelow(100000, 0);
    QImage picture(int(loader->outputWidth()), int(loader->outputHeight()), QImage::Format_RGB32);
    imagev2<unsigned char> raster;
    raster.create(unsigned(picture.width()), unsigned(picture.height()), 4, 0, 0, 0, true, picture.bits());
    raster.setPostChannels(1);
    raster.setColorSpace(imagev2<unsigned char>::BGR);
    imageIO::jpegLoad(std::move(loader), &raster);
    return picture;
}

void libjpegDirect(benchmark::State& state)
{
    const QByteArray bytes = storedThumbnail();
    for (auto _ : state) {
        QImage picture = decodeDirect(bytes, state.range(0) != 0);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(libjpegDirect)->Arg(0)->Arg(1);

// The same 64 pictures decoded on one thread and on the global pool: how well the
// decoding of a folder table spreads over the cores.
void tableDecode(benchmark::State& state)
{
    const QByteArray bytes = storedThumbnail();
    QList<QImage> pictures(64);
    for (auto _ : state) {
        const bool direct = state.range(1) != 0;
        auto decode = [&bytes, direct](QImage& p) {
            if (direct)
                p = decodeDirect(bytes, true);
            else
                p.loadFromData(bytes, "JPEG");
        };
        if (state.range(0) == 1) {
            for (QImage& p : pictures)
                decode(p);
        } else {
            QtConcurrent::blockingMap(pictures, decode);
        }
        benchmark::DoNotOptimize(pictures.first().constBits());
    }
}
BENCHMARK(tableDecode)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
