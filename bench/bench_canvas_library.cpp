// A load of a library of folders (for example 100 folders of 1,000 photographs) in
// the application's canvas (1920 x 1080), as a start-up that restores its folders:
// - the time from the window on screen to the sorted map painted, and to the end of
//   the load job;
// - how long the GUI thread stays unresponsive until the map is ready (its first
//   frame included): the delays of a 5 ms timer (longest, 99th percentile) and the
//   longest frame;
// - resident memory per loaded image once the map is painted.
// The splash is not skipped: the map counts as shown once a grab of the window
// differs from the splash grabbed before the folders were chosen.
//
// Usage: bench_canvas_library [--flat] LIBRARY CACHEDIR
//        LIBRARY is loaded with its subfolders (--flat: the folder alone); CACHEDIR is
//        the thumbnail cache, warm when `tavelin-cli load --recursive --cache CACHEDIR
//        LIBRARY` filled it, cold when it is an empty folder.

#include "benchcanvas.h"
#include "benchhelpers.h"
#include "canvas/tavelinwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int m_CanvasWidth = 1920;
constexpr int m_CanvasHeight = 1080;
constexpr int m_TimerMs = 5;
constexpr int m_WaitMs = 900000;

// The canvas, with the time of every frame and of the first frame asked for once the
// map is sorted.
class timedCanvas : public benchCanvas {
public:
    using benchCanvas::benchCanvas;

    std::vector<double> framesMs;
    QElapsedTimer* clock = nullptr;
    double firstMapSeconds = -1;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QElapsedTimer timer;
        timer.start();
        tavelinWidget::paintEvent(event);
        framesMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!clock || !clock->isValid() || model().numImages() == 0)
            return;
        const double now = double(clock->nsecsElapsed()) / 1e9;
        if (firstMapSeconds < 0 && model().currentState() == canvasModel::Idle && model().workerQuiet() &&
            model().currentSortMode() == canvasModel::SortByColor)
            firstMapSeconds = now;
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool flat = !args.isEmpty() && args.first() == "--flat";
    if (flat)
        args.removeFirst();
    if (args.size() != 2 || !QDir(args[0]).exists()) {
        std::fprintf(stderr, "usage: bench_canvas_library [--flat] LIBRARY CACHEDIR\n");
        return args.isEmpty() ? 0 : 2;
    }
    const QString library = QDir(args[0]).absolutePath();
    const long rssBefore = benchhelpers::residentKiB();
    double mapShownSeconds = -1;

    timedCanvas canvas(benchConfig(args[1]));
    QElapsedTimer clock;
    canvas.clock = &clock;
    std::vector<double> delaysMs;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    double loadEndSeconds = -1;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Until the map is ready; the grabs that look for it on screen come after.
        if (canvas.firstMapSeconds < 0 || delaysMs.empty() || last < qint64(canvas.firstMapSeconds * 1e9))
            delaysMs.push_back(std::max(0.0, double(now - last) / 1e6 - m_TimerMs));
        last = now;
        if (loadEndSeconds < 0 && canvas.model().currentState() == canvasModel::Sorting)
            loadEndSeconds = double(now) / 1e9;
    });
    // As the main window restores its folders: chosen at once, loaded when scanned.
    canvas.model().enableRecursiveLoad(!flat);
    canvas.model().loadWhenScanned();
    canvas.resize(m_CanvasWidth, m_CanvasHeight);
    canvas.show();
    const QImage splash = canvas.grab().toImage();
    clock.start();
    ticker.start(m_TimerMs);
    canvas.model().changeDirs({}, {library});

    QEventLoop loop;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        // Grabbed only once the map is ready: a grab paints the window once more.
        if (canvas.firstMapSeconds >= 0 && canvas.grab().toImage() != splash) {
            mapShownSeconds = double(clock.nsecsElapsed()) / 1e9;
            loop.quit();
        }
    });
    QTimer::singleShot(m_WaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    if (mapShownSeconds < 0)
        qFatal("the library did not load");
    const std::size_t images = canvas.model().numImages();
    const long rssAfter = benchhelpers::residentKiB();
    const folderLoadResult totals = canvas.model().lastLoadTotals();

    std::printf("images %zu (cached %u, decoded %u)\n", images, totals.cached, totals.decoded);
    std::printf("window shown to: load ended %.2f s, sorted map ready %.2f s, map on screen %.2f s\n",
                loadEndSeconds, canvas.firstMapSeconds, mapShownSeconds);
    std::printf("GUI timer (%d ms): %zu ticks, longest delay %.1f ms, 99th percentile %.1f ms, median %.2f ms\n",
                m_TimerMs, delaysMs.size(), percentile(delaysMs, 1.0), percentile(delaysMs, 0.99),
                percentile(delaysMs, 0.5));
    std::printf("frames %zu, longest %.1f ms, median %.2f ms\n", canvas.framesMs.size(),
                percentile(canvas.framesMs, 1.0), percentile(canvas.framesMs, 0.5));
    std::printf("resident memory: %.1f MiB more than before the window, %.1f KiB per image\n",
                double(rssAfter - rssBefore) / 1024.0, double(rssAfter - rssBefore) / double(std::max<std::size_t>(1, images)));
    return 0;
}
