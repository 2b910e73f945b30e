// What reading every photograph's metadata (photoMetadataReader, as the Info panel
// reads it) costs beside a cold folder load: tavelin-cli load on a fresh cache (process
// start to exit, page cache warm for both), against the metadata of every file of the
// same folder read on one thread, and on the global thread pool as a folder load would
// spread it. Five rounds side by side; medians and their ratios.
//
// Usage: bench_metadata [CORPUS]   (the folder of photos; else $TAVELIN_CORPUS)
#include "benchcli.h"
#include "benchcorpus.h"
#include "thumbs/photometadata.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QStringList picturesOf(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {"*.jpg", "*.jpeg", "*.JPG", "*.png", "*.tif", "*.webp", "*.heic", "*.avif", "*.dng"},
                    QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString corpus = benchCorpusFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (corpus.isEmpty()) {
        printCorpusHint("bench_metadata");
        return 0;
    }
    const QStringList files = picturesOf(corpus);
    if (files.isEmpty()) {
        std::fprintf(stderr, "bench_metadata: no pictures in %s\n", qPrintable(corpus));
        return 1;
    }
    QTemporaryDir work;
    const auto cliLoad = [&](const QString& cache) {
        return runTimedCli(TAVELIN_CLI, {"load", "--cache", cache, corpus}, 30 * 60 * 1000).seconds;
    };
    std::printf("%lld pictures in %s; warming the page cache\n", qlonglong(files.size()), qPrintable(corpus));
    cliLoad(work.filePath("warmup"));
    for (const QString& f : files)
        photoMetadataReader::read(f);

    std::vector<double> load, serial, pooled;
    std::atomic<int> withDate{0}, withCamera{0}, failed{0};
    for (int round = 0; round < 5; ++round) {
        load.push_back(cliLoad(work.filePath(QStringLiteral("cold%1").arg(round))));

        QElapsedTimer clock;
        clock.start();
        withDate = withCamera = failed = 0;
        for (const QString& f : files) {
            const photoMetadata m = photoMetadataReader::read(f);
            withDate += m.taken.isValid();
            withCamera += !m.model.isEmpty();
            failed += !m.ok;
        }
        serial.push_back(double(clock.nsecsElapsed()) / 1e9);

        clock.restart();
        QtConcurrent::blockingMap(QThreadPool::globalInstance(), files, [](const QString& f) {
            const photoMetadata m = photoMetadataReader::read(f);
            (void)m;
        });
        pooled.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    const double l = median(load), s = median(serial), p = median(pooled);
    std::printf("files with a date taken: %d, with a camera model: %d, unreadable: %d\n", withDate.load(),
                withCamera.load(), failed.load());
    std::printf("tavelin-cli load, fresh cache: median %.3f s\n", l);
    std::printf("metadata of every file, one thread: median %.3f s (%.2f ms per file), %.2f %% of the load\n", s,
                1000 * s / files.size(), 100 * s / l);
    std::printf("metadata of every file, %d pool threads: median %.3f s, %.2f %% of the load\n",
                QThreadPool::globalInstance()->maxThreadCount(), p, 100 * p / l);
    return 0;
}
