// Paint time of the canvas: one 1600x1000 frame with 10,000 thumbnails on the
// similarity map (overview), and the same map zoomed in until the images on screen
// are drawn from their files (full-size images).
//
// The records are thumbnails of the photo corpus (the folder in TAVELIN_CORPUS, made
// by ../shared/corpus/make-photo-corpus.sh OUTDIR into OUTDIR/photos; its first 100
// photographs, each shown 100 times) made by the
// folder loader, so that they have the size a real load gives them (about 500 x 375
// for camera pictures). Without the corpus, generated 500 x 375 pictures stand in and
// the zoomed benchmark is skipped.

#include "benchcanvas.h"
#include "benchcorpus.h"
#include "canvas/canvaspixmapcache.h"
#include "canvas/tavelinwidget.h"
#include "folders/folderloader.h"
#include "thumbs/thumbnailcalculator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int m_CanvasWidth = 1600;
constexpr int m_CanvasHeight = 1000;
constexpr int m_Records = 10000;
constexpr int m_Sources = 100;
constexpr int m_WarmFrames = 40;

QString corpusFolder()
{
    return benchCorpusFolder();
}

// The source records: corpus thumbnails, or generated pictures.
std::vector<lumetra::refPtr<thumbnail>> sourceRecords(bool* fromCorpus)
{
    std::vector<lumetra::refPtr<thumbnail>> records;
    const QString folder = corpusFolder();
    if (folder.isEmpty())
        printCorpusHint("bench_canvas");
    QDir corpus(folder);
    const QFileInfoList files =
        folder.isEmpty() ? QFileInfoList() : corpus.entryInfoList({"*.jpg"}, QDir::Files, QDir::Name).mid(0, m_Sources);
    *fromCorpus = files.size() == m_Sources;
    if (*fromCorpus) {
        folderLoader loader(nullptr);
        loader.loadFolder(corpus.absolutePath(), QList<QFileInfo>(files.begin(), files.end()),
                          [&](const lumetra::refPtr<thumbnail>& r) { records.push_back(r); });
        return records;
    }
    for (int i = 0; i < m_Sources; ++i) {
        auto r = lumetra::refPtr<thumbnail>(new thumbnail);
        QImage picture(500, 375, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((i * 37) % 360, 180, 200));
        QPainter(&picture).fillRect(QRect((i * 41) % 400, 0, 100, 375), QColor::fromHsv((i * 71) % 360, 200, 120));
        r->m_Thumb = picture;
        r->setBaseMembers();
        thumbnailCalculator::calculateFeatureData(r.get());
        r->m_uFlags |= thumbnail::m_ValidFlag;
        records.push_back(r);
    }
    return records;
}

// One canvas with the 10,000 records sorted on the map, shared by the benchmarks.
struct canvasSetup {
    QTemporaryDir cache;
    std::unique_ptr<benchCanvas> canvas;
    bool fromCorpus = false;

    canvasSetup()
    {
        const auto sources = sourceRecords(&fromCorpus);
        canvasModel::imageList records;
        records.reserve(m_Records);
        for (int i = 0; i < m_Records; ++i)
            records.emplace_back(new thumbnail(*sources[i % sources.size()]));
        canvas = std::make_unique<benchCanvas>(benchConfig(cache.filePath("cache")));
        showCanvas(*canvas, m_CanvasWidth, m_CanvasHeight);
        canvas->model().showImages(records);
        const bool sorted = QTest::qWaitFor(
            [&] { return canvas->model().currentState() == canvasModel::Idle && canvas->model().workerQuiet(); }, 120000);
        if (!sorted)
            qFatal("the similarity sort did not finish");
    }
};

canvasSetup& setup()
{
    static canvasSetup s;
    return s;
}

int visibleCount(benchCanvas& canvas, int minSide)
{
    int n = 0;
    for (const auto& p : canvas.model().images())
        n += p->visible() && (p->m_iRight - p->m_iLeft > minSide || p->m_iBottom - p->m_iTop > minSide);
    return n;
}

// Paints frames through the widget's backing store, as the event loop would.
void paintFrames(benchmark::State& state, benchCanvas& canvas)
{
    // The first frames have the small pictures made: their levels (and the files of
    // pictures drawn large) on the cache's pool, then the exact-size copies a few
    // milliseconds per frame.
    canvas.repaint();
    canvas.pixmapCache().waitForLevels();
    for (int frame = 0; frame < m_WarmFrames; ++frame)
        canvas.repaint();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        canvas.repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_PaintOverview(benchmark::State& state)
{
    benchCanvas& canvas = *setup().canvas;
    canvas.resetZoom(false);
    canvas.model().setSortMode(canvasModel::SortByColor, false);
    canvas.model().controller().calculate(false);
    state.counters["visible"] = visibleCount(canvas, 0);
    paintFrames(state, canvas);
}
BENCHMARK(BM_PaintOverview)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same frame without the small-picture cache: every thumbnail scaled down while
// it is drawn.
void BM_PaintOverviewUncached(benchmark::State& state)
{
    benchCanvas& canvas = *setup().canvas;
    canvas.resetZoom(false);
    canvas.model().controller().calculate(false);
    QImage frame(m_CanvasWidth, m_CanvasHeight, QImage::Format_ARGB32_Premultiplied);
    const auto images = canvas.model().images();
    // The records keep small copies only: the thumbnails are decoded once, before.
    std::vector<QImage> pictures;
    for (const auto& p : images)
        pictures.push_back(static_cast<const thumbnail*>(p.get())->largePicture(canvas.model().largePictures()));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto& p = images[i];
            if (p->visible())
                painter.drawImage(QRect(p->m_iLeft, p->m_iTop, p->m_iRight - p->m_iLeft, p->m_iBottom - p->m_iTop),
                                  pictures[i]);
        }
        painter.end();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PaintOverviewUncached)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PaintZoomedFullSize(benchmark::State& state)
{
    canvasSetup& s = setup();
    if (!s.fromCorpus) {
        state.SkipWithError("no photo corpus: the full-size images need real files");
        return;
    }
    benchCanvas& canvas = *s.canvas;
    canvas.resetZoom(false);
    canvas.model().setSortMode(canvasModel::SortByColor, false);
    canvas.model().controller().calculate(false);
    // Zoom about the middle until the images there are drawn larger than 300 pixels.
    QMouseEvent move(QEvent::MouseMove, QPointF(m_CanvasWidth / 2, m_CanvasHeight / 2),
                     canvas.mapToGlobal(QPointF(m_CanvasWidth / 2, m_CanvasHeight / 2)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    while (visibleCount(canvas, tavelinWidget::m_FullImageThreshold) == 0)
        canvas.zoomIn();
    canvas.zoomIn();
    state.counters["visible"] = visibleCount(canvas, 0);
    state.counters["fullsize"] = visibleCount(canvas, tavelinWidget::m_FullImageThreshold);
    QElapsedTimer first;
    first.start();
    canvas.repaint(); // asks the pixmap cache's pool for the files; paintFrames waits for them
    state.counters["first_frame_ms"] = double(first.nsecsElapsed()) / 1e6;
    paintFrames(state, canvas);
}
BENCHMARK(BM_PaintZoomedFullSize)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    setup().canvas.reset();
    benchmark::Shutdown();
    return 0;
}
