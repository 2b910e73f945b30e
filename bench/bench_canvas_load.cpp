// A folder load of the photo corpus in the application's canvas (1600 x 1000), side
// by side with tavelin-cli sort on the same folder in the same run:
// - the time from choosing the folder to the sorted map on screen, with an empty
//   and with a warm cache, against tavelin-cli sort (process start to exit);
// - how long the GUI thread stays unresponsive during the cold load: the delays of a
//   5 ms timer (longest and 99th percentile);
// - resident memory per loaded image after the load and sort.
//
// Usage: bench_canvas_load [--shots DIR] [CORPUS]
//        (default: the folder in TAVELIN_CORPUS; make a corpus with
//        ../shared/corpus/make-photo-corpus.sh OUTDIR and pass OUTDIR/photos)
// Prints one line per figure. --shots also writes the screens of the run into DIR:
// start-up, folder count, the sorted map, zoomed in to full-size images, the list by
// name.

#include "benchcanvas.h"
#include "benchhelpers.h"
#include "benchcli.h"
#include "benchcorpus.h"
#include "canvas/tavelinwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int m_CanvasWidth = 1600;
constexpr int m_CanvasHeight = 1000;
constexpr int m_TimerMs = 5;
constexpr int m_WaitMs = 600000;

using benchhelpers::residentKiB;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The canvas, with the time of every frame it paints.
class timedCanvas : public benchCanvas {
public:
    using benchCanvas::benchCanvas;

    std::vector<double> framesMs;
    std::vector<double> cpuMs;
    // The state, sort mode and image count of the slowest frame.
    QString slowest;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        tavelinWidget::paintEvent(event);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs() - cpuBefore;
        cpuMs.push_back(cpu);
        if (framesMs.empty() || ms > *std::max_element(framesMs.begin(), framesMs.end()))
            slowest = QString("%1 ms of it on the CPU; state %2, sort mode %3, %4 images")
                          .arg(cpu, 0, 'f', 1)
                          .arg(int(model().currentState()))
                          .arg(int(model().currentSortMode()))
                          .arg(model().numImages());
        framesMs.push_back(ms);
    }
};

struct loadRun {
    double seconds = 0;
    std::size_t images = 0;
    std::vector<double> delaysMs;
    std::vector<double> framesMs;
    QString slowest;
    std::vector<double> cpuMs;
    long rssBeforeKiB = 0;
    long rssAfterKiB = 0;
};

// Chooses the folder as a folder restore does (auto-load on), waits for the sorted
// map and paints it once.
loadRun runCanvas(const QString& corpus, const QString& cacheDir)
{
    loadRun run;
    auto canvas = std::make_unique<timedCanvas>(benchConfig(cacheDir));
    showCanvas(*canvas, m_CanvasWidth, m_CanvasHeight);
    QCoreApplication::processEvents();
    run.rssBeforeKiB = residentKiB();

    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.delaysMs.push_back(std::max(0.0, double(now - last) / 1e6 - m_TimerMs));
        last = now;
    });
    canvas->model().loadWhenScanned();
    clock.start();
    ticker.start(m_TimerMs);
    canvas->model().changeDirs({}, {QDir(corpus).absolutePath()});
    // A plain event loop: QTest::qWaitFor sleeps between its checks, which would show
    // up as delays of the timer.
    QEventLoop loop;
    const auto finished = [&] {
        return canvas->model().currentState() == canvasModel::Idle && canvas->model().workerQuiet() &&
               canvas->model().currentSortMode() == canvasModel::SortByColor && canvas->model().numImages() > 0;
    };
    // The state turns Idle just before the worker itself is idle, so the ticks look.
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (finished())
            loop.quit();
    });
    QTimer::singleShot(m_WaitMs, &loop, &QEventLoop::quit);
    if (!finished())
        loop.exec();
    const bool done = finished();
    canvas->repaint();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    ticker.stop();
    if (!done)
        qFatal("the corpus did not load");
    run.images = canvas->model().numImages();
    run.framesMs = canvas->framesMs;
    run.slowest = canvas->slowest;
    run.cpuMs = canvas->cpuMs;
    run.rssAfterKiB = residentKiB();
    canvas.reset();
    return run;
}

double runCli(const QStringList& args)
{
    const timedCliRun run = runTimedCli(TAVELIN_CLI, args, m_WaitMs);
    std::printf("  tavelin-cli %s: %s\n", qPrintable(args.first()), run.output.split('\n').last().constData());
    return run.seconds;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void grabTo(QWidget& widget, const QString& dir, const char* name)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name) + ".png");
    if (!widget.grab().save(path, "PNG"))
        std::fprintf(stderr, "bench_canvas_load: cannot write %s\n", qPrintable(path));
}

bool waitUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, m_WaitMs);
}

// The screens of one run, on a warm cache.
void writeShots(const QString& corpus, const QString& cacheDir, const QString& dir)
{
    QDir().mkpath(dir);
    benchCanvas canvas(benchConfig(cacheDir));
    canvas.resize(m_CanvasWidth, m_CanvasHeight);
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas))
        return;
    grabTo(canvas, dir, "startup");
    canvas.splashWindowShown();
    canvas.model().changeDirs({}, {QDir(corpus).absolutePath()});
    if (!waitUntil([&] { return canvas.model().currentState() == canvasModel::DirsChanged; }))
        return;
    canvas.repaint();
    grabTo(canvas, dir, "foldercount");
    canvas.model().load();
    if (!waitUntil([&] {
            return canvas.model().currentState() == canvasModel::Idle && canvas.model().workerQuiet() &&
                   canvas.model().currentSortMode() == canvasModel::SortByColor;
        }))
        return;
    grabTo(canvas, dir, "map");
    QMouseEvent move(QEvent::MouseMove, QPointF(m_CanvasWidth / 2, m_CanvasHeight / 2),
                     canvas.mapToGlobal(QPointF(m_CanvasWidth / 2, m_CanvasHeight / 2)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    for (int step = 0; step < 100; ++step) {
        bool large = false;
        for (const auto& p : canvas.model().images())
            large = large || (p->visible() && p->m_iRight - p->m_iLeft > tavelinWidget::m_FullImageThreshold);
        if (large)
            break;
        canvas.zoomIn();
    }
    canvas.zoomIn();
    grabTo(canvas, dir, "zoomed");
    canvas.resetZoom();
    canvas.model().setSortMode(canvasModel::SortByName, true);
    grabTo(canvas, dir, "byname");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString shots;
    if (args.size() >= 2 && args[0] == "--shots") {
        shots = args[1];
        args = args.mid(2);
    }
    const QString corpus = benchCorpusFolder(args.isEmpty() ? QString() : args[0]);
    if (corpus.isEmpty()) {
        printCorpusHint("bench_canvas_load");
        return 0;
    }
    if (!QDir(corpus).exists()) {
        std::fprintf(stderr, "bench_canvas_load: no corpus folder %s\n", qPrintable(corpus));
        return 2;
    }
    QTemporaryDir work;
    const QString canvas = QString("%1x%2").arg(m_CanvasWidth).arg(m_CanvasHeight);

    // Reads the files once, so that neither side pays for the disk alone.
    std::printf("warming the page cache\n");
    runCli({"load", "--cache", work.filePath("warmup"), corpus});

    const loadRun cold = runCanvas(corpus, work.filePath("app"));
    const double cliCold = runCli({"sort", "--cache", work.filePath("cli"), "--canvas", canvas, corpus});
    const loadRun warm = runCanvas(corpus, work.filePath("app"));
    const double cliWarm = runCli({"sort", "--cache", work.filePath("cli"), "--canvas", canvas, corpus});

    std::printf("images %zu\n", cold.images);
    std::printf("folder chosen to sorted map on screen, empty cache: canvas %.2f s, tavelin-cli sort %.2f s (ratio %.2f)\n",
                cold.seconds, cliCold, cold.seconds / cliCold);
    std::printf("folder chosen to sorted map on screen, warm cache:  canvas %.2f s, tavelin-cli sort %.2f s (ratio %.2f)\n",
                warm.seconds, cliWarm, warm.seconds / cliWarm);
    std::printf("GUI timer (%d ms) during the cold load: %zu ticks, longest delay %.1f ms, 99th percentile %.1f ms, median %.2f ms\n",
                m_TimerMs, cold.delaysMs.size(), percentile(cold.delaysMs, 1.0), percentile(cold.delaysMs, 0.99),
                percentile(cold.delaysMs, 0.5));
    std::printf("frames painted during the cold load: %zu, longest %.1f ms (%s), median %.2f ms\n",
                cold.framesMs.size(), percentile(cold.framesMs, 1.0), qPrintable(cold.slowest),
                percentile(cold.framesMs, 0.5));
    std::printf("  the same frames on the GUI thread's CPU clock: longest %.1f ms, median %.2f ms\n",
                percentile(cold.cpuMs, 1.0), percentile(cold.cpuMs, 0.5));
    std::printf("GUI timer during the warm load: longest delay %.1f ms, 99th percentile %.1f ms; slowest frame %.1f ms "
                "(%s)\n",
                percentile(warm.delaysMs, 1.0), percentile(warm.delaysMs, 0.99), percentile(warm.framesMs, 1.0),
                qPrintable(warm.slowest));
    std::printf("resident memory after load and sort: %.1f MiB more than before, %.0f KiB per image (cold); %.0f KiB per image (warm)\n",
                double(cold.rssAfterKiB - cold.rssBeforeKiB) / 1024.0,
                double(cold.rssAfterKiB - cold.rssBeforeKiB) / double(std::max<std::size_t>(1, cold.images)),
                double(warm.rssAfterKiB - warm.rssBeforeKiB) / double(std::max<std::size_t>(1, warm.images)));
    if (!shots.isEmpty())
        writeShots(corpus, work.filePath("app"), shots);
    return 0;
}
