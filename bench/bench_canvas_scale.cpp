// The application's canvas (1600 x 1000) on a scale set of bench/scale.sh, side by
// side with tavelin-cli sort on the same folders and warm cache in the same run:
// - warm start: the folders chosen (as a restore at start-up does) to the sorted map
//   painted, against tavelin-cli sort (process start to exit);
// - resident memory per image after the load and sort;
// - the overview frame, the first frame after zooming into about 200 images and the
//   frames of panning there, then the resident memory after ZOOM_SECONDS (default 60)
//   of zooming in and out and panning.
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
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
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
std::vector<double> pan(benchCanvas& canvas, QPointF from, QPointF by)
{
    std::vector<double> frames;
    sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    const int steps = std::max(1, int(std::max(std::abs(by.x()), std::abs(by.y())) / 20));
    for (int i = 1; i <= steps; ++i) {
        sendMouse(canvas, QEvent::MouseMove, from + by * (double(i) / steps), Qt::LeftButton);
        frames.push_back(frameMs(canvas));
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

void measure(const QString& setDir, const QString& cacheDir, int count, double zoomSeconds)
{
    QStringList folders;
    for (int f = 0; f < count / 1000; ++f)
        folders << QDir(setDir).absoluteFilePath(QString("%1").arg(f, 3, 10, QChar('0')));
    const QString canvasSize = QString("%1x%2").arg(m_CanvasWidth).arg(m_CanvasHeight);

    auto canvas = std::make_unique<benchCanvas>(benchConfig(cacheDir));
    showCanvas(*canvas, m_CanvasWidth, m_CanvasHeight);
    QCoreApplication::processEvents();

    const scaleRun app = warmStart(*canvas, folders);
    const timedCliRun cli = runTimedCli(TAVELIN_CLI, QStringList{"sort", "--cache", cacheDir, "--canvas", canvasSize} + folders,
                                        m_WaitMs);
    std::printf("%zu images: warm start to the painted map: canvas %.2f s, tavelin-cli sort %.2f s (ratio %.2f; %s)\n",
                app.images, app.seconds, cli.seconds, app.seconds / cli.seconds, cli.output.split('\n').last().constData());
    std::printf("  resident memory after load and sort: %.0f MiB more than before, %.1f KiB per image\n",
                double(app.rssAfterKiB - app.rssBeforeKiB) / 1024.0,
                double(app.rssAfterKiB - app.rssBeforeKiB) / double(std::max<std::size_t>(1, app.images)));

    std::vector<double> overview;
    for (int i = 0; i < 5; ++i)
        overview.push_back(frameMs(*canvas));
    std::printf("  overview frame: median %.1f ms of 5\n", median(overview));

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
