// The application's canvas (1600 x 1000) on a scale set of bench/scale.sh, side by
// side with tavelin-cli sort on the same folders and warm cache in the same run:
// - warm start: the folders chosen (as a restore at start-up does) to the sorted map
//   painted, against tavelin-cli sort (process start to exit);
// - resident memory per image after the load and sort;
// - the overview frame, the first frame after zooming into about 200 images and the
//   frames of panning there, then the resident memory after ZOOM_SECONDS (default 60)
//   of zooming in and out and panning;
// - the longest stall of the GUI thread during the warm start (the widest gap between
//   the ticks of a 5 ms timer), and the frames at the overview, half way in and
//   zoomed in (about 200 images): the zoom steps there, frames that stay and frames of
//   panning (the drag's move and the repaint), as median, 99th percentile and maximum.
//
// Usage: bench_canvas_scale SETDIR CACHEDIR [N...]
//   SETDIR holds the folders 000, 001, ... of 1,000 images each (OUTDIR/v1024 or
//   OUTDIR/links of bench/scale.sh); CACHEDIR a cache they were loaded into with
//   tavelin-cli load --cache CACHEDIR (OUTDIR/cache-v1024); N the image counts
//   (multiples of 1,000; default 20000 100000).

#include "benchcanvas.h"
#include "benchhelpers.h"
#include "benchcli.h"
#include "canvas/tavelinwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int m_CanvasWidth = 1600;
constexpr int m_CanvasHeight = 1000;
constexpr int m_WaitMs = 1800000;
constexpr int m_ZoomedImages = 200;

using benchhelpers::residentKiB;

using benchhelpers::median;

double percentile(std::vector<double> v, double share)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(std::ceil(share * double(v.size()))) - 1);
    return v[i];
}

// The widest gap between the ticks of a 5 ms timer on the GUI thread while it runs.
class stallWatch {
public:
    stallWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_last.isValid())
                m_gaps.push_back(double(m_last.nsecsElapsed()) / 1e6);
            m_last.start();
        });
        m_timer.start();
    }
    double longest() const { return m_gaps.empty() ? 0.0 : *std::max_element(m_gaps.begin(), m_gaps.end()); }
    double p99() const { return percentile(m_gaps, 0.99); }

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    std::vector<double> m_gaps;
};

std::size_t visibleCount(benchCanvas& canvas)
{
    std::size_t n = 0;
    for (const auto& p : canvas.model().images())
        n += p->visible() ? 1 : 0;
    return n;
}

double frameMs(benchCanvas& canvas)
{
    QElapsedTimer timer;
    timer.start();
    canvas.repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

void sendMouse(benchCanvas& canvas, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &event);
}

// A drag of the background by (dx, dy) in steps of 20 pixels, a frame per step.
// With withMove, a frame's time includes the drag's move (the layout it runs).
std::vector<double> pan(benchCanvas& canvas, QPointF from, QPointF by, bool withMove = false)
{
    std::vector<double> frames;
    sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    const int steps = std::max(1, int(std::max(std::abs(by.x()), std::abs(by.y())) / 20));
    for (int i = 1; i <= steps; ++i) {
        QElapsedTimer timer;
        timer.start();
        sendMouse(canvas, QEvent::MouseMove, from + by * (double(i) / steps), Qt::LeftButton);
        const double move = double(timer.nsecsElapsed()) / 1e6;
        frames.push_back(frameMs(canvas) + (withMove ? move : 0.0));
    }
    sendMouse(canvas, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
    return frames;
}

struct scaleRun {
    double seconds = 0;
    std::size_t images = 0;
    long rssBeforeKiB = 0;
    long rssAfterKiB = 0;
};

scaleRun warmStart(benchCanvas& canvas, const QStringList& folders)
{
    scaleRun run;
    run.rssBeforeKiB = residentKiB();
    QElapsedTimer clock;
    clock.start();
    canvas.model().loadWhenScanned();
    canvas.model().changeDirs({}, QSet<QString>(folders.begin(), folders.end()));
    const auto finished = [&] {
        return canvas.model().currentState() == canvasModel::Idle && canvas.model().workerQuiet() &&
               canvas.model().currentSortMode() == canvasModel::SortByColor && canvas.model().numImages() > 0;
    };
    if (!QTest::qWaitFor(finished, m_WaitMs))
        qFatal("the folders did not load");
    canvas.repaint();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.images = canvas.model().numImages();
    run.rssAfterKiB = residentKiB();
    return run;
}

// How much of the overview its most common colour covers (the background, where
// pictures leave it showing); with GRAB_DIR set, the overview is saved there as a PNG.
void overviewColours(benchCanvas& canvas, int count)
{
    const QImage shot = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            ++counts[line[x]];
    }
    QRgb common = 0;
    qint64 most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    std::printf("  overview: most common colour #%06x covers %.1f %% of the canvas\n", common & 0xffffff,
                100.0 * double(most) / double(std::max<qint64>(1, qint64(shot.width()) * shot.height())));
    if (qEnvironmentVariableIsSet("GRAB_DIR"))
        shot.save(QDir(qEnvironmentVariable("GRAB_DIR")).absoluteFilePath(QString("overview-%1.png").arg(count)));
}

// The frames at the overview, half way in and zoomed in: the zoom steps from the
// overview there (each step and its repaint), 20 repaints there, and a drag there and
// back in 20-pixel steps (each move and its repaint).
void frameTable(benchCanvas& canvas, QPointF middle, int closeSteps)
{
    const auto row = [](const char* what, const std::vector<double>& f) {
        std::printf("    %-26s %4zu frames: median %6.1f ms, 99th percentile %6.1f ms, max %6.1f ms\n", what, f.size(),
                    median(f), percentile(f, 0.99), f.empty() ? 0.0 : *std::max_element(f.begin(), f.end()));
    };
    std::printf("  frames (%d zoom steps to the close view):\n", closeSteps);
    const struct {
        const char* name;
        int steps;
    } levels[] = {{"overview", 0}, {"middle", closeSteps / 2}, {"close", closeSteps}};
    std::vector<double> all;
    for (const auto& level : levels) {
        canvas.resetZoom();
        QCoreApplication::processEvents();
        frameMs(canvas);
        sendMouse(canvas, QEvent::MouseMove, middle, Qt::NoButton);
        std::vector<double> zoom, still, panned;
        for (int i = 0; i < level.steps; ++i) {
            QElapsedTimer timer;
            timer.start();
            canvas.zoomIn();
            canvas.repaint();
            zoom.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // What the steps asked the pool for arrives; the frames then show it.
        QTest::qWait(300);
        for (int i = 0; i < 20; ++i)
            still.push_back(frameMs(canvas));
        for (const QPointF by : {QPointF(-600, -300), QPointF(600, 300)}) {
            const std::vector<double> f = pan(canvas, middle, by, true);
            panned.insert(panned.end(), f.begin(), f.end());
            QCoreApplication::processEvents();
        }
        std::printf("   %s:\n", level.name);
        if (!zoom.empty())
            row("zoom steps", zoom);
        row("still", still);
        row("panning", panned);
        std::vector<double> level_ = still;
        level_.insert(level_.end(), panned.begin(), panned.end());
        level_.insert(level_.end(), zoom.begin(), zoom.end());
        row("all of the level", level_);
        all.insert(all.end(), level_.begin(), level_.end());
    }
    row("all levels", all);
    canvas.resetZoom();
}

void measure(const QString& setDir, const QString& cacheDir, int count, double zoomSeconds)
{
    QStringList folders;
    for (int f = 0; f < count / 1000; ++f)
        folders << QDir(setDir).absoluteFilePath(QString("%1").arg(f, 3, 10, QChar('0')));
    const QString canvasSize = QString("%1x%2").arg(m_CanvasWidth).arg(m_CanvasHeight);

    auto canvas = std::make_unique<benchCanvas>(benchConfig(cacheDir));
    showCanvas(*canvas, m_CanvasWidth, m_CanvasHeight);
    QCoreApplication::processEvents();

    double longestStall = 0, stallP99 = 0;
    scaleRun app;
    {
        const stallWatch stalls; // ticks while the start runs the event loop
        app = warmStart(*canvas, folders);
        longestStall = stalls.longest();
        stallP99 = stalls.p99();
    }
    const timedCliRun cli = runTimedCli(TAVELIN_CLI, QStringList{"sort", "--cache", cacheDir, "--canvas", canvasSize} + folders,
                                        m_WaitMs);
    std::printf("%zu images: warm start to the painted map: canvas %.2f s, tavelin-cli sort %.2f s (ratio %.2f; %s)\n",
                app.images, app.seconds, cli.seconds, app.seconds / cli.seconds, cli.output.split('\n').last().constData());
    std::printf("  resident memory after load and sort: %.0f MiB more than before, %.1f KiB per image\n",
                double(app.rssAfterKiB - app.rssBeforeKiB) / 1024.0,
                double(app.rssAfterKiB - app.rssBeforeKiB) / double(std::max<std::size_t>(1, app.images)));

    std::printf("  longest GUI stall during the warm start: %.0f ms (99th percentile of the 5 ms timer's gaps %.0f ms)\n",
                longestStall, stallP99);

    const double firstOverview = frameMs(*canvas);
#if __has_include("canvas/canvasoverview.h")
    QElapsedTimer mosaicClock;
    mosaicClock.start();
    canvas->overview().waitForMosaic();
    std::printf("  first overview frame %.1f ms, its mosaic ready %.0f ms later\n", firstOverview,
                double(mosaicClock.nsecsElapsed()) / 1e6);
#else
    std::printf("  first overview frame %.1f ms\n", firstOverview);
#endif
    QCoreApplication::processEvents();
    std::vector<double> overview;
    for (int i = 0; i < 5; ++i)
        overview.push_back(frameMs(*canvas));
    std::printf("  overview frame: median %.1f ms of 5\n", median(overview));
    overviewColours(*canvas, count);

    // Zoom about the middle until about 200 images are on screen.
    const QPointF middle(m_CanvasWidth / 2, m_CanvasHeight / 2);
    sendMouse(*canvas, QEvent::MouseMove, middle, Qt::NoButton);
    int steps = 0;
    for (; steps < 200 && visibleCount(*canvas) > std::size_t(m_ZoomedImages); ++steps)
        canvas->zoomIn();
    const std::size_t shown = visibleCount(*canvas);
    const double first = frameMs(*canvas);
    std::vector<double> zoomed;
    for (int i = 0; i < 5; ++i)
        zoomed.push_back(frameMs(*canvas));
    const std::vector<double> panned = pan(*canvas, middle, QPointF(-400, -200));
    std::printf("  zoomed in %d steps to %zu images: first frame %.1f ms, next frames median %.1f ms, pan frames median "
                "%.1f ms (max %.1f ms)\n",
                steps, shown, first, median(zoomed), median(panned),
                panned.empty() ? 0.0 : *std::max_element(panned.begin(), panned.end()));

    frameTable(*canvas, middle, steps);

    // Zooming in and out and panning for a while: memory must stay bounded.
    QElapsedTimer clock;
    clock.start();
    std::size_t frames = 0;
    int direction = 1;
    while (double(clock.nsecsElapsed()) / 1e9 < zoomSeconds) {
        canvas->resetZoom();
        for (int i = 0; i < steps; ++i)
            canvas->zoomIn();
        const std::vector<double> f = pan(*canvas, middle, QPointF(300 * direction, 150 * direction));
        frames += f.size() + 1;
        direction = -direction;
        QCoreApplication::processEvents();
    }
    std::printf("  after %.0f s of zooming and panning (%zu frames): resident memory %.0f MiB, %.1f KiB per image\n",
                zoomSeconds, frames, double(residentKiB()) / 1024.0,
                double(residentKiB() - app.rssBeforeKiB) / double(std::max<std::size_t>(1, app.images)));
    std::fflush(stdout);
    canvas.reset();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_canvas_scale SETDIR CACHEDIR [N...]  (a set and cache of bench/scale.sh)\n");
        return 0;
    }
    std::vector<int> counts;
    for (const QString& a : args.mid(2)) {
        bool ok = false;
        const int n = a.toInt(&ok);
        if (!ok || n < 1000 || n % 1000 != 0) {
            std::fprintf(stderr, "bench_canvas_scale: counts are multiples of 1000\n");
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty())
        counts = {20000, 100000};
    const double zoomSeconds = qEnvironmentVariableIsSet("ZOOM_SECONDS") ? qEnvironmentVariable("ZOOM_SECONDS").toDouble() : 60.0;
    for (int n : counts) {
        if (!QDir(args[0]).exists(QString("%1").arg(n / 1000 - 1, 3, 10, QChar('0')))) {
            std::fprintf(stderr, "bench_canvas_scale: %s has fewer than %d folders\n", qPrintable(args[0]), n / 1000);
            return 2;
        }
        measure(args[0], args[1], n, zoomSeconds);
    }
    return 0;
}
