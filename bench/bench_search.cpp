// Ranking speed: offers per second through the dynamic searcher, and the distance
// of one target/candidate pair per target type.
#include "lmguicontroller.h"
#include "lmimage.h"
#include "lmmutex.h"
#include "lmsearcher.h"
#include "lmsearcherimpl.h"

#include "benchhelpers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace lumetra;
using benchhelpers::stdMutex;

namespace {

// Fixed-seed pseudo-random feature vectors.
refPtrArray<controllerImage> makeImages(unsigned int n, std::uint32_t seed)
{
    refPtrArray<controllerImage> out;
    for (unsigned int i = 0; i < n; ++i) {
        refPtr<controllerImage> p(new controllerImage);
        p->setWidth(128);
        p->setHeight(96);
        benchhelpers::setRandomFeatures(*p, seed);
        out.push_back(p);
    }
    return out;
}

// Offers a stream of 10,000 distinct images (cycled) to a searcher keeping 100, as a
// folder search does. Arg 0: number of targets; arg 1: 1 with a view controller laying
// out the results after every accepted image.
void BM_DynamicSearchOffers(benchmark::State& state)
{
    const unsigned int targets = static_cast<unsigned int>(state.range(0));
    const bool withView = state.range(1) != 0;
    const refPtrArray<controllerImage> stream = makeImages(10000, 42);
    const refPtrArray<controllerImage> examples = makeImages(targets, 7);

    stdMutex m;
    guiController<controllerImage> view;
    view.registerPaintRequestCallback([](void*) {}, nullptr);
    view.setCanvasSize(1600, 1000, false);
    dynamicSearcher<controllerImage> s;
    s.setMutex(&m);
    s.enableMutex();
    if (withView) {
        s.attach(&view);
        view.setMode(dynamicResultListMode, false);
    }
    s.setResultSize(100);
    for (const auto& t : examples)
        s.addTarget(*t);

    std::size_t i = 0;
    for (auto _ : state) {
        if (i == stream.size()) {
            // A new search over the same stream, so offers keep being accepted.
            state.PauseTiming();
            s.clearResults();
            i = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(s.dynamicSearch(stream[i++]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DynamicSearchOffers)->Args({1, 0})->Args({10, 0})->Args({1, 1})->Args({10, 1});

void BM_Distance(benchmark::State& state)
{
    const refPtrArray<controllerImage> pair = makeImages(2, 3);
    const auto type = static_cast<target_type>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(searchBase<controllerImage>::distance(pair[0].get(), pair[1].get(), type));
}
BENCHMARK(BM_Distance)->Arg(sampleTarget)->Arg(sketchTarget)->Arg(colorTarget);

} // namespace
