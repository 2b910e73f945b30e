// A disk search with a colour target over the photo corpus in the application's canvas
// (1600 x 1000), with a warm cache, side by side with tavelin-cli search on the same
// folder and the same target in the same run:
// - the time from "Search images" (the search folder chosen) to the first ranked
//   results on screen, and to the finished search with its results painted;
// - tavelin-cli search, process start to exit;
// - whether both rank the same images in the same order.
//
// Usage: bench_canvas_search [CORPUS] [RUNS]   (default: the folder in TAVELIN_CORPUS,
// 7 runs; make a corpus with ../shared/corpus/make-photo-corpus.sh OUTDIR and pass
// OUTDIR/photos). Prints the medians.

#include "benchcanvas.h"
#include "benchhelpers.h"
#include "benchcli.h"
#include "benchcorpus.h"
#include "canvas/tavelinwidget.h"
#include "search/searchoptions.h"
#include "search/targetimage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int m_CanvasWidth = 1600;
constexpr int m_CanvasHeight = 1000;
constexpr int m_WaitMs = 600000;
constexpr unsigned int m_Shown = 50;
const char* const m_Color = "2050C0";

// The canvas, with the time of the first frame that shows search results.
class timedCanvas : public benchCanvas {
public:
    using benchCanvas::benchCanvas;

    QElapsedTimer* clock = nullptr;
    double firstResultsSeconds = -1;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        tavelinWidget::paintEvent(event);
        if (clock && firstResultsSeconds < 0 && model().currentSortMode() == canvasModel::SortBySimilarity &&
            !model().images().empty())
            firstResultsSeconds = double(clock->nsecsElapsed()) / 1e9;
    }
};

bool waitFor(benchCanvas& canvas, const std::function<bool()>& done)
{
    QEventLoop loop;
    QObject::connect(&canvas.model(), &canvasModel::stateChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(m_WaitMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

struct searchRun {
    double firstSeconds = 0;
    double finishedSeconds = 0;
    QStringList ranking;
};

searchRun runCanvas(timedCanvas& canvas, const QString& corpus)
{
    searchOptions options;
    options.source = searchSource::Disk;
    options.visualFilter = lumetra::colorTarget;
    options.examples.append(targetImage::record(targetImage::colorPattern({0xFF000000u | QString(m_Color).toUInt(nullptr, 16)})));

    canvas.model().searchDisk(options);
    const QString folder = QDir(corpus).absolutePath();
    canvas.model().changeDirs({folder}, {folder});
    if (!waitFor(canvas, [&] { return canvas.model().currentState() == canvasModel::AwaitingSearchDir && canvas.model().workerQuiet(); }))
        qFatal("the search folder was never taken");
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    canvas.clock = &clock;
    canvas.firstResultsSeconds = -1;
    clock.start();
    canvas.model().searchFolder();
    if (!waitFor(canvas, [&] {
            return canvas.model().currentState() == canvasModel::Idle && canvas.model().workerQuiet() && canvas.model().similarResults();
        }))
        qFatal("the search did not finish");
    canvas.repaint();
    searchRun run;
    run.finishedSeconds = double(clock.nsecsElapsed()) / 1e9;
    run.firstSeconds = canvas.firstResultsSeconds;
    canvas.clock = nullptr;
    for (const auto& p : canvas.model().images())
        run.ranking.append(static_cast<const thumbnail*>(p.get())->m_FileInfo.absoluteFilePath());
    return run;
}

searchRun runCli(const QStringList& args)
{
    const timedCliRun cli = runTimedCli(TAVELIN_CLI, args, m_WaitMs);
    searchRun run;
    run.finishedSeconds = cli.seconds;
    for (const QByteArray& line : cli.output.split('\n'))
        run.ranking.append(QString::fromUtf8(line.mid(line.indexOf('\t') + 1)));
    return run;
}

using benchhelpers::median;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString corpus = benchCorpusFolder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (corpus.isEmpty()) {
        printCorpusHint("bench_canvas_search");
        return 0;
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    if (!QDir(corpus).exists()) {
        std::fprintf(stderr, "bench_canvas_search: no corpus folder %s\n", qPrintable(corpus));
        return 2;
    }
    QTemporaryDir work;
    const QString cache = work.filePath("cache");
    // A disk search reads the cache but never writes it: a folder load fills it first.
    std::printf("filling the cache\n");
    {
        QProcess p;
        p.start(TAVELIN_CLI, {"load", "--cache", cache, corpus});
        if (!p.waitForFinished(m_WaitMs) || p.exitCode() != 0)
            qFatal("tavelin-cli load failed");
    }

    timedCanvas canvas(benchConfig(cache));
    showCanvas(canvas, m_CanvasWidth, m_CanvasHeight);
    canvas.model().setSearchCounts(inetSearchCounts::from(150, 450, m_Shown));

    std::vector<double> first, finished, cli;
    searchRun lastCanvas, lastCli;
    const QStringList cliArgs = {"search", "--colors", m_Color, "--top", QString::number(m_Shown), "--cache", cache, corpus};
    for (int i = 0; i < runs; ++i) {
        lastCanvas = runCanvas(canvas, corpus);
        lastCli = runCli(cliArgs);
        first.push_back(lastCanvas.firstSeconds);
        finished.push_back(lastCanvas.finishedSeconds);
        cli.push_back(lastCli.finishedSeconds);
    }
    std::printf("runs %d, results %lld of %s\n", runs, qlonglong(lastCanvas.ranking.size()), qPrintable(corpus));
    std::printf("\"Search images\" to the first ranked results on screen, warm cache: median %.3f s (min %.3f)\n",
                median(first), *std::min_element(first.begin(), first.end()));
    std::printf("\"Search images\" to the finished search on screen, warm cache:      median %.3f s (min %.3f)\n",
                median(finished), *std::min_element(finished.begin(), finished.end()));
    std::printf("tavelin-cli search (process start to exit), same run:             median %.3f s (ratio canvas/cli %.2f)\n",
                median(cli), median(finished) / median(cli));
    std::printf("same ranking as tavelin-cli: %s\n", lastCanvas.ranking == lastCli.ranking ? "yes" : "no");
    return 0;
}
