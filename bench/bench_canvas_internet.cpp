// An internet search in the application's canvas (1600 x 1000) against the local test
// server: 150 Yahoo results with 500x375 pictures, with 10 parallel downloads against
// 1, on loopback as it is and with 20 ms added to every answer (a distant server):
// - seconds from the search (download()) to the last result on the canvas, and to
//   the sorted map;
// - how long the GUI thread stays unresponsive meanwhile: the delays of a 5 ms timer
//   (longest and 99th percentile).
// Three runs per case; medians. Prints one line per case.

#include "benchcanvas.h"
#include "canvas/tavelinwidget.h"
#include "common/fakeimageservices.h"
#include "internet/internetload.h"
#include "search/searchoptions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int m_CanvasWidth = 1600;
constexpr int m_CanvasHeight = 1000;
constexpr int m_TimerMs = 5;
constexpr int m_WaitMs = 120000;
constexpr unsigned int m_Results = 150;
constexpr int m_Runs = 3;

struct searchRun {
    double toLastResult = 0;
    double toSortedMap = 0;
    double longestDelayMs = 0;
    double delay99Ms = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

searchRun runSearch(const QString& base, const QString& cacheFolder, unsigned int parallel)
{
    canvasConfig config = benchConfig(cacheFolder);
    config.endpoints.yahooBase = base;
    config.parallelDownloads = parallel;

    searchRun run;
    auto canvas = std::make_unique<benchCanvas>(config);
    showCanvas(*canvas, m_CanvasWidth, m_CanvasHeight);
    canvas->model().setSearchCounts(inetSearchCounts::from(m_Results, m_Results, m_Results));
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    std::vector<double> delays;
    qint64 last = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        delays.push_back(std::max(0.0, double(now - last) / 1e6 - m_TimerMs));
        last = now;
    });
    searchOptions options;
    options.source = searchSource::Yahoo;
    options.query = "red car";
    // A plain event loop: QTest::qWaitFor sleeps between its checks, which would show
    // up as delays of the timer.
    QEventLoop loop;
    const auto sorted = [&] {
        return canvas->model().currentState() == canvasModel::Idle && canvas->model().workerQuiet() &&
               canvas->model().currentSortMode() == canvasModel::SortByColor;
    };
    QObject::connect(&canvas->model(), &canvasModel::stateChanged, &loop, [&] {
        if (run.toLastResult == 0 && canvas->model().currentState() != canvasModel::Loading && clock.isValid() &&
            canvas->model().images().size() == m_Results)
            run.toLastResult = double(clock.nsecsElapsed()) / 1e9;
        if (sorted())
            loop.quit();
    });
    QTimer::singleShot(m_WaitMs, &loop, &QEventLoop::quit);
    clock.start();
    ticker.start(m_TimerMs);
    canvas->model().download(options);
    loop.exec();
    run.toSortedMap = double(clock.nsecsElapsed()) / 1e9;
    ticker.stop();
    if (!sorted() || canvas->model().images().size() != m_Results)
        qFatal("the search did not bring every result");
    run.longestDelayMs = percentile(delays, 1.0);
    run.delay99Ms = percentile(delays, 0.99);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    // Settings and cache in a folder of this run only.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.filePath("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.filePath("config"));

    for (const int latency : {0, 20}) {
        fakeImageServices services;
        services.available = m_Results;
        services.fault = fakeImageServices::late(latency, false, m_Results);
        fakeServiceServer server(services);
        for (const unsigned int parallel : {10u, 1u}) {
            std::vector<double> last, map, longest, p99;
            for (int i = 0; i < m_Runs; ++i) {
                const searchRun r = runSearch(server.base(), work.filePath("cache"), parallel);
                last.push_back(r.toLastResult);
                map.push_back(r.toSortedMap);
                longest.push_back(r.longestDelayMs);
                p99.push_back(r.delay99Ms);
            }
            std::printf("latency %2d ms, %2u parallel downloads: last result %.3f s, sorted map %.3f s; "
                        "GUI timer (%d ms) longest delay %.1f ms (worst run %.1f ms), 99th percentile %.1f ms\n",
                        latency, parallel, percentile(last, 0.5), percentile(map, 0.5), m_TimerMs,
                        percentile(longest, 0.5), percentile(longest, 1.0), percentile(p99, 0.5));
            std::fflush(stdout);
        }
    }
    return 0;
}
