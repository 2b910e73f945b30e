// The internet search against the local test server: 150 results with 500x375
// pictures, from the first request to the last delivered record, with 10 parallel
// downloads against 1. Arguments: parallel downloads, and the latency in milliseconds
// the server adds to every answer (0: loopback as it is; 20: a distant server).
#include "common/fakeimageservices.h"
#include "internet/internetload.h"
#include "thumbs/thumbnail.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr unsigned int m_Results = 150;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_internet";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

fakeServiceServer& serverWithLatency(int ms)
{
    static std::map<int, std::unique_ptr<fakeServiceServer>> servers;
    std::unique_ptr<fakeServiceServer>& s = servers[ms];
    if (!s) {
        fakeImageServices services;
        services.available = m_Results;
        services.fault = fakeImageServices::late(ms, false, m_Results);
        s = std::make_unique<fakeServiceServer>(services);
    }
    return *s;
}

void BM_InternetSearch(benchmark::State& state)
{
    ensureApplication();
    const unsigned int parallel = unsigned(state.range(0));
    fakeServiceServer& server = serverWithLatency(int(state.range(1)));
    internetLoadRequest request;
    request.query = "red+car";
    request.wanted = m_Results;
    request.endpoints.redirectAllTo(server.base());
    unsigned int delivered = 0;
    for (auto _ : state) {
        QQueue<yahooImgSearchV1Result> yahoo;
        QQueue<flickrImgSearchResult> flickr;
        internetLoad job(yahoo, flickr);
        job.setParallelDownloads(parallel);
        delivered = 0;
        job.setDelivery([&delivered](const lumetra::refPtr<thumbnail>&) { ++delivered; });
        const internetLoadOutcome outcome = job.run(request);
        if (outcome.netError || delivered != m_Results) {
            state.SkipWithError("the search did not deliver every result");
            break;
        }
    }
    state.counters["results"] = delivered;
}

} // namespace

BENCHMARK(BM_InternetSearch)
    ->ArgNames({"parallel", "latency_ms"})
    ->Args({10, 0})
    ->Args({1, 0})
    ->Args({10, 20})
    ->Args({1, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
