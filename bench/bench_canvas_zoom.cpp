// Zooming into the loaded photo corpus in the application's canvas (1600 x 1000):
// - zoomed from the whole map into about 200 images: the time of the first frame,
//   and the time until every picture on screen is drawn at its size (where the
//   canvas decodes large pictures in the background, the frame that shows the last
//   of them; else the first frame already shows them all);
// - pan and zoom frames on the whole map and zoomed in (medians);
// - resident memory after the load, and after a stretch of zooming and panning.
//
// Usage: bench_canvas_zoom [--shots DIR] [--seconds S] [CORPUS]
//        (default TAVELIN_CORPUS; S, the zooming and panning, default 60)
// Prints one line per figure; --shots writes the first and the complete frame of one
// zoom into DIR.

#include "benchcanvas.h"
#include "benchhelpers.h"
#include "benchcorpus.h"
#include "canvas/canvaspixmapcache.h"
#include "canvas/tavelinwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#if __has_include("thumbs/largepicturecache.h")
#include "thumbs/largepicturecache.h"
#define TAVELIN_LARGE_PICTURES 1
#endif

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int m_CanvasWidth = 1600;
constexpr int m_CanvasHeight = 1000;
constexpr int m_WaitMs = 600000;
constexpr int m_TargetImages = 200;
constexpr int m_Rounds = 9;

using benchhelpers::residentKiB;

using benchhelpers::median;

int pendingLarge(benchCanvas& canvas);

// The canvas, noting the first frame that asks for no large picture and finds none
// still on its way: the one that shows them all.
class countingCanvas : public benchCanvas {
public:
    using benchCanvas::benchCanvas;

    const QElapsedTimer* clock = nullptr;
    double completeMs = -1;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const bool waiting = pendingLarge(*this) > 0;
        tavelinWidget::paintEvent(event);
        if (clock && completeMs < 0 && !waiting && pendingLarge(*this) == 0)
            completeMs = double(clock->nsecsElapsed()) / 1e6;
    }
};

int visibleCount(benchCanvas& canvas)
{
    int n = 0;
    for (const auto& p : canvas.model().images())
        n += p->visible();
    return n;
}

void pointAt(benchCanvas& canvas, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
}

int pendingLarge(benchCanvas& canvas)
{
#ifdef TAVELIN_LARGE_PICTURES
    return canvas.pixmapCache().largePending();
#else
    (void)canvas;
    return 0;
#endif
}

void dropLargePictures(benchCanvas& canvas)
{
#ifdef TAVELIN_LARGE_PICTURES
    canvas.model().largePictures().clear();
#else
    (void)canvas;
#endif
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct zoomTimes {
    double firstMs = 0;
    double allMs = 0;
    int visible = 0;
};

// From the whole map, zooms about `at` until about 200 images are on screen, and
// times the first frame and the frame that shows every large picture.
zoomTimes zoomInto(countingCanvas& canvas, const QPoint& at, const QString& shots)
{
    // Every round starts from what a load leaves: the small pictures of the whole map,
    // no copies of an earlier zoom.
    canvas.resetZoom(false);
    canvas.model().controller().calculate(false);
    canvas.pixmapCache().clear();
    dropLargePictures(canvas);
    canvas.repaint();
    canvas.pixmapCache().waitForLevels();
    QTest::qWait(50);
    pointAt(canvas, at);
    // Zoom steps that are not painted: the user's wheel turns faster than frames.
    while (visibleCount(canvas) > m_TargetImages)
        canvas.zoomIn();
    zoomTimes t;
    t.visible = visibleCount(canvas);
    QElapsedTimer clock;
    clock.start();
    canvas.clock = &clock;
    canvas.completeMs = -1;
    canvas.repaint();
    t.firstMs = msSince(clock);
    if (!shots.isEmpty())
        canvas.grab().save(QDir(shots).filePath("zoom-first.png"));
    while (canvas.completeMs < 0 && clock.elapsed() < m_WaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    t.allMs = canvas.completeMs;
    canvas.clock = nullptr;
    if (!shots.isEmpty())
        canvas.grab().save(QDir(shots).filePath("zoom-complete.png"));
    return t;
}

std::vector<double> timedFrames(countingCanvas& canvas, int count)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        canvas.repaint();
        ms.push_back(msSince(t));
    }
    return ms;
}

// Pan by dragging the background; the drag starts between the images if it can.
void drag(countingCanvas& canvas, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&canvas, (from + to) / 2);
    canvas.repaint();
    QTest::mouseMove(&canvas, to);
    canvas.repaint();
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // lines as they come, also into a pipe
    QStringList args = app.arguments().mid(1);
    QString shots;
    int seconds = 60;
    while (args.size() >= 2 && args[0].startsWith("--")) {
        if (args[0] == "--shots")
            shots = args[1];
        else if (args[0] == "--seconds")
            seconds = args[1].toInt();
        args = args.mid(2);
    }
    const QString corpus = benchCorpusFolder(args.isEmpty() ? QString() : args[0]);
    if (corpus.isEmpty()) {
        printCorpusHint("bench_canvas_zoom");
        return 0;
    }
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    QTemporaryDir work;

    countingCanvas canvas(benchConfig(work.filePath("cache")));
    showCanvas(canvas, m_CanvasWidth, m_CanvasHeight);
    const long rssStart = residentKiB();
    canvas.model().loadWhenScanned();
    canvas.model().changeDirs({}, {QDir(corpus).absolutePath()});
    if (!QTest::qWaitFor(
            [&] {
                return canvas.model().currentState() == canvasModel::Idle && canvas.model().workerQuiet() &&
                       canvas.model().currentSortMode() == canvasModel::SortByColor && canvas.model().numImages() > 0;
            },
            m_WaitMs))
        qFatal("the corpus did not load");
    canvas.repaint();
    canvas.pixmapCache().waitForLevels();
    QTest::qWait(200);
    const std::size_t images = canvas.model().numImages();
    const long rssLoaded = residentKiB();
    std::printf("images %zu; resident memory after load and sort: %.0f KiB per image (%.1f MiB)\n", images,
                double(rssLoaded - rssStart) / double(images), double(rssLoaded - rssStart) / 1024.0);
    qint64 held = 0, stored = 0;
    for (const auto& p : canvas.model().images()) {
        const auto* t = static_cast<const thumbnail*>(p.get());
#ifdef TAVELIN_LARGE_PICTURES
        held += t->m_Small.sizeInBytes();
#endif
        held += t->m_Thumb.sizeInBytes();
        stored += t->m_JpegData.size();
    }
    std::printf("  per image: pictures held %.1f KiB, stored bytes %.1f KiB\n", double(held) / 1024.0 / double(images),
                double(stored) / 1024.0 / double(images));

    const std::vector<double> overview = timedFrames(canvas, 30);
    std::vector<double> first, all;
    int visible = 0;
    QRandomGenerator random(20270102u);
    for (int round = 0; round < m_Rounds; ++round) {
        const QPoint at(200 + int(random.bounded(m_CanvasWidth - 400)), 150 + int(random.bounded(m_CanvasHeight - 300)));
        const zoomTimes t = zoomInto(canvas, at, round == 0 ? shots : QString());
        first.push_back(t.firstMs);
        all.push_back(t.allMs);
        visible += t.visible;
    }
    const std::vector<double> zoomed = timedFrames(canvas, 30);
    std::printf("zoom into about %d images (%d rounds, %.0f on screen): first frame %.1f ms, all large pictures "
                "drawn %.1f ms (medians; worst %.1f / %.1f ms)\n",
                m_TargetImages, m_Rounds, double(visible) / m_Rounds, median(first), median(all),
                *std::max_element(first.begin(), first.end()), *std::max_element(all.begin(), all.end()));
    std::printf("frames: whole map %.2f ms, zoomed in %.2f ms (medians of 30)\n", median(overview), median(zoomed));

    // Zooming and panning: wheel steps in and out about random points, drags of the
    // background; every step painted.
    QElapsedTimer clock;
    clock.start();
    std::vector<double> steps;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        const QPoint at(int(random.bounded(m_CanvasWidth)), int(random.bounded(m_CanvasHeight)));
        pointAt(canvas, at);
        const int action = int(random.bounded(4));
        QElapsedTimer step;
        step.start();
        if (action == 0) {
            canvas.zoomIn();
        } else if (action == 1) {
            canvas.zoomOut();
        } else {
            const QPoint to(int(random.bounded(m_CanvasWidth)), int(random.bounded(m_CanvasHeight)));
            drag(canvas, at, to);
        }
        canvas.repaint();
        steps.push_back(msSince(step));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    canvas.resetZoom(false);
    canvas.model().controller().calculate(false);
    canvas.repaint();
    // As long as the canvas then rests: it gives freed memory back after a pause (of
    // canvasPixmapCache::m_RestMs, after the frames that refine the whole map).
    QTest::qWait(5000);
    const long rssAfter = residentKiB();
    std::printf("after %d s of zooming and panning (%zu steps, median step %.1f ms): %.0f KiB per image (%.1f MiB)",
                seconds, steps.size(), median(steps), double(rssAfter - rssStart) / double(images),
                double(rssAfter - rssStart) / 1024.0);
#ifdef TAVELIN_LARGE_PICTURES
    std::printf("; large-picture cache %.1f of %.0f MiB, exact copies %.1f MiB",
                double(canvas.model().largePictures().bytes()) / 1048576.0,
                double(canvas.model().largePictures().capacity()) / 1048576.0,
                double(canvas.pixmapCache().exactBytes()) / 1048576.0);
#endif
    std::printf("\n");
    return 0;
}
