// A loaded folder changed by another program while the canvas shows it, no key
// pressed: how long after the last file is written the model shows the change.
// The canvas (1600 x 1000) loads and sorts a library of photos from the corpus, then
// - one photo is copied in (and removed again), several rounds;
// - 150 photos are copied in at once (and removed again), a few rounds;
// each round timed from the end of the last copy to the update merged into the lists
// (the counts true) and to the map sorted again. At the end tavelin-cli load reads the
// model's cache: every loaded photo should be in it (cached == images).
//
// With --flood N, last, N small generated pictures are written into the folder over a
// minute (a batch each second); timed from the last one to all shown, with the number
// of updates it took and the longest the GUI thread was held up.
//
// Usage: bench_canvas_watch [--flood N] [CORPUS] (at least 351 photos; default TAVELIN_CORPUS)

#include "benchcanvas.h"
#include "benchcli.h"
#include "benchcorpus.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <vector>

namespace {

constexpr int m_Library = 200;
constexpr int m_Import = 150;
constexpr int m_WaitMs = 600000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct watchRound {
    double mergedMs = 0;
    double sortedMs = 0;
};

// Copies files into dir, then waits until the model shows `expected` images: first
// merged (the counts), then sorted and idle.
watchRound copyAndWait(benchCanvas& canvas, const QStringList& files, const QString& dir, std::size_t expected,
                  bool remove)
{
    canvasModel& model = canvas.model();
    for (const QString& f : files) {
        const QString target = dir + "/" + QFileInfo(f).fileName();
        if (remove ? !QFile::remove(target) : !QFile::copy(f, target))
            qFatal("cannot change %s", qPrintable(target));
    }
    QElapsedTimer clock;
    clock.start();
    watchRound r;
    if (!QTest::qWaitFor([&] { return model.numImages() == expected; }, m_WaitMs))
        qFatal("the change did not show");
    r.mergedMs = double(clock.nsecsElapsed()) / 1e6;
    if (!QTest::qWaitFor([&] { return model.currentState() == canvasModel::Idle && model.workerQuiet(); }, m_WaitMs))
        qFatal("the map was not sorted");
    r.sortedMs = double(clock.nsecsElapsed()) / 1e6;
    return r;
}

void report(const char* what, const std::vector<watchRound>& rounds)
{
    std::vector<double> merged, sorted;
    for (const watchRound& r : rounds) {
        merged.push_back(r.mergedMs);
        sorted.push_back(r.sortedMs);
    }
    std::printf("%-28s rounds %zu  shown (merged) median %.0f ms max %.0f ms  map sorted median %.0f ms max %.0f ms\n",
                what, rounds.size(), median(merged), *std::max_element(merged.begin(), merged.end()), median(sorted),
                *std::max_element(sorted.begin(), sorted.end()));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int flood = 0;
    if (args.size() >= 2 && args[0] == "--flood") {
        flood = args[1].toInt();
        args = args.mid(2);
    }
    const QString corpus = benchCorpusFolder(args.isEmpty() ? QString() : args[0]);
    if (corpus.isEmpty()) {
        printCorpusHint("bench_canvas_watch");
        return 0;
    }
    QStringList photos;
    for (const QString& name : QDir(corpus).entryList({"*.jpg", "*.JPG", "*.jpeg"}, QDir::Files, QDir::Name))
        photos << corpus + "/" + name;
    if (photos.size() < m_Library + m_Import + 1) {
        std::fprintf(stderr, "bench_canvas_watch: %s holds %lld photos, %d needed\n", qPrintable(corpus),
                     static_cast<long long>(photos.size()), m_Library + m_Import + 1);
        return 2;
    }
    QTemporaryDir work;
    const QString library = work.filePath("library");
    QDir().mkpath(library);
    for (const QString& f : photos.mid(0, m_Library))
        QFile::copy(f, library + "/" + QFileInfo(f).fileName());

    benchCanvas canvas(benchConfig(work.filePath("cache")));
    canvasModel& model = canvas.model();
    model.setWatchFolders(true);
    showCanvas(canvas, 1600, 1000);
    model.changeDirs({}, {library});
    if (!QTest::qWaitFor([&] { return model.currentState() == canvasModel::DirsChanged; }, m_WaitMs) || !model.load() ||
        !QTest::qWaitFor([&] {
            return model.currentState() == canvasModel::Idle && model.workerQuiet() &&
                   model.currentSortMode() == canvasModel::SortByColor;
        }, m_WaitMs))
        qFatal("the library did not load");
    std::printf("library of %zu photos loaded and sorted; settle time %d ms\n", model.numImages(),
                model.watcher().settleMs());

    std::vector<watchRound> one, imports;
    const QStringList single = {photos[m_Library]};
    const QStringList import = photos.mid(m_Library + 1, m_Import);
    for (int i = 0; i < 5; ++i) {
        one.push_back(copyAndWait(canvas, single, library, m_Library + 1, false));
        copyAndWait(canvas, single, library, m_Library, true);
    }
    for (int i = 0; i < 3; ++i) {
        imports.push_back(copyAndWait(canvas, import, library, m_Library + m_Import, false));
        if (i < 2)
            copyAndWait(canvas, import, library, m_Library, true);
    }
    report("1 photo copied in", one);
    report("150 photos copied in", imports);
    const folderLoadResult last = model.lastUpdateTotals();
    std::printf("last update: %u records, %u from the cache, %u decoded\n", last.counted, last.cached, last.decoded);

    if (flood > 0) {
        QSignalSpy updates(&model, &canvasModel::foldersUpdated);
        // The longest gap between the ticks of a 5 ms timer: how long the GUI thread was held.
        QElapsedTimer tick;
        tick.start();
        qint64 longestGapMs = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, tick.elapsed());
            tick.restart();
        });
        ticker.start(5);
        const std::size_t before = model.numImages();
        const int batches = 60;
        // Written by another thread, as another program would: the GUI thread only watches.
        std::atomic<bool> written{false};
        std::thread writer([&] {
            for (int b = 0; b < batches; ++b) {
                for (int i = b * flood / batches; i < (b + 1) * flood / batches; ++i) {
                    QImage picture(64, 48, QImage::Format_RGB32);
                    picture.fill(QColor::fromHsv((i * 37) % 360, 180, 90 + (i * 29) % 160));
                    QPainter(&picture).fillRect((i * 7) % 64, 0, 12, 48, QColor::fromHsv((i * 71) % 360, 200, 230));
                    picture.save(QString("%1/flood%2.png").arg(library).arg(i, 5, 10, QChar('0')), "PNG");
                }
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            written = true;
        });
        const bool done = QTest::qWaitFor([&] { return written.load(); }, m_WaitMs);
        writer.join();
        if (!done)
            qFatal("the flood was not written");
        QElapsedTimer clock;
        clock.start();
        if (!QTest::qWaitFor([&] { return model.numImages() == before + std::size_t(flood); }, m_WaitMs))
            qFatal("the flood did not show");
        const double shownMs = double(clock.nsecsElapsed()) / 1e6;
        if (!QTest::qWaitFor([&] { return model.currentState() == canvasModel::Idle && model.workerQuiet(); }, m_WaitMs))
            qFatal("the map was not sorted after the flood");
        std::printf("flood of %d files over %d s: shown %.0f ms after the last, %lld updates, map sorted after %.0f ms, "
                    "GUI thread held up at most %lld ms\n",
                    flood, batches, shownMs, static_cast<long long>(updates.count()), double(clock.nsecsElapsed()) / 1e6,
                    static_cast<long long>(longestGapMs));
    }

#ifdef TAVELIN_CLI
    const timedCliRun cli = runTimedCli(TAVELIN_CLI, {"load", "--cache", work.filePath("cache"), library}, m_WaitMs);
    std::printf("tavelin-cli load on the model's cache: %s\n", cli.output.split('\n').last().constData());
#endif
    return 0;
}
