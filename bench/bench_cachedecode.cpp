// Decoding the stored JPEG bytes of cached thumbnails: what a warm folder load spends
// its time on. A 500x375 thumbnail at quality 30, decoded by the record itself
// (libjpeg into the picture's rows) and by Qt's reader for comparison, one at a time
// and 64 at once on the global thread pool.
#include "thumbs/thumbnail.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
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
    picture.save(&buffer, "JPEG", thumbnail::m_JpegQuality);
    return bytes;
}

void decodeOne(thumbnail& record, bool qtReader)
{
    if (qtReader)
        record.m_Thumb.loadFromData(record.m_JpegData, "JPEG");
    else
        record.decodeJpegData();
}

// Argument: 0 the record's decoder, 1 Qt's reader.
void storedPicture(benchmark::State& state)
{
    thumbnail record;
    record.m_JpegData = storedThumbnail();
    for (auto _ : state) {
        decodeOne(record, state.range(0) != 0);
        benchmark::DoNotOptimize(record.m_Thumb.constBits());
    }
}
BENCHMARK(storedPicture)->Arg(0)->Arg(1);

// What a warm load decodes of each record: the small copy at a reduced JPEG scale.
void storedSmallCopy(benchmark::State& state)
{
    thumbnail record;
    record.m_JpegData = storedThumbnail();
    for (auto _ : state) {
        record.decodeSmall();
        benchmark::DoNotOptimize(record.m_Small.constBits());
    }
}
BENCHMARK(storedSmallCopy);

// Arguments: decoder as above; 1 one thread, 0 the global pool.
void folderTable(benchmark::State& state)
{
    QList<thumbnail> records(64);
    const QByteArray bytes = storedThumbnail();
    for (thumbnail& r : records)
        r.m_JpegData = bytes;
    const bool qtReader = state.range(0) != 0;
    for (auto _ : state) {
        if (state.range(1) == 1) {
            for (thumbnail& r : records)
                decodeOne(r, qtReader);
        } else {
            QtConcurrent::blockingMap(records, [qtReader](thumbnail& r) { decodeOne(r, qtReader); });
        }
        benchmark::DoNotOptimize(records.first().m_Thumb.constBits());
    }
}
BENCHMARK(folderTable)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
