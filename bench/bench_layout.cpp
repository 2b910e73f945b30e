// Layout speed: one view-controller update of 10,000 images as a list, a pyramid and
// a map on a 1600x1000 canvas (goal: under 2 ms each).
#include "lmguicontroller.h"
#include "lmguicontrollerimpl.h"
#include "lmimage.h"
#include "lmmutex.h"
#include "lmsearcher.h"
#include "lmsorter.h"

#include "benchhelpers.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace lumetra;
using benchhelpers::stdMutex;

namespace {

constexpr unsigned int imageCount = 10000;

// Widths cycle through 96 to 128 in steps of 8 and heights through 128, 112 and 96, giving 15
// shapes in turn. Image 7, for example, is 112 by 112.
refPtrArray<controllerImage> makeImages(unsigned int n)
{
    refPtrArray<controllerImage> out;
    std::uint32_t seed = 5;
    for (unsigned int i = 0; i < n; ++i) {
        refPtr<controllerImage> p(new controllerImage);
        p->setWidth(96 + i % 5 * 8);
        p->setHeight(128 - i % 3 * 16);
        benchhelpers::setRandomFeatures(*p, seed);
        out.push_back(p);
    }
    return out;
}

// The sorter is given the addresses of the mutex, the view and the image set. It is declared last,
// so it is destroyed first, while all three still exist.
struct sorterView {
    stdMutex m;
    refPtrArray<controllerImage> set = makeImages(imageCount);
    guiController<controllerImage> view;
    sorter<controllerImage> s;

    sorterView()
    {
        // A callback that does nothing, so the measured update contains no painting.
        view.registerPaintRequestCallback([](void*) {}, nullptr);
        s.setMutex(&m);
        s.enableAutoMutex(false);
        s.enableMutex();
        s.attach(&view);
        s.setImages(&set);
        view.setCanvasSize(1600, 1000, false);
    }
};

void BM_ListUpdate(benchmark::State& state)
{
    sorterView v;
    v.view.setMode(sorterListMode, false);
    for (auto _ : state)
        v.view.calculate(false);
    // Widened before the multiplication, so that many iterations times 10,000 images cannot
    // overflow a narrower type.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * imageCount);
}
BENCHMARK(BM_ListUpdate)->Unit(benchmark::kMicrosecond);

void BM_MapUpdate(benchmark::State& state)
{
    sorterView v;
    // The cells a sort would write: a 120x100 map with one place in six empty.
    guiControllerImpl<controllerImage>* impl = v.view.impl();
    impl->m_uMapPlacesX = 120;
    impl->m_uMapPlacesY = 100;
    for (unsigned int i = 0; i < imageCount; ++i) {
        // Integer division skips every sixth place: images 0 to 5 get places 0, 1, 2, 3, 4 and 6.
        // No two images share a place, and the last one gets 11998, inside the 12,000 places of
        // the map.
        const unsigned int place = i * 6 / 5;
        v.set[i]->m_uMapXPos = place % 120;
        v.set[i]->m_uMapYPos = place / 120;
    }
    v.view.setMode(sorterMapMode, false);
    // Zoomed in and panned, so the wrap-around copies and the visibility test both work.
    v.view.onMouseMove(700, 400);
    for (int k = 0; k < 5; ++k)
        v.view.onZoomIn();
    for (auto _ : state)
        v.view.calculate(false);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * imageCount);
}
BENCHMARK(BM_MapUpdate)->Unit(benchmark::kMicrosecond);

void BM_PyramidUpdate(benchmark::State& state)
{
    stdMutex m;
    refPtrArray<controllerImage> set = makeImages(imageCount);
    guiController<controllerImage> view;
    view.registerPaintRequestCallback([](void*) {}, nullptr);
    view.setCanvasSize(1600, 1000, false);
    dynamicSearcher<controllerImage> s;
    s.setMutex(&m);
    s.enableMutex();
    // Room for as many results as there are images, so the result limit does not shorten the
    // pyramid.
    s.setResultSize(imageCount);
    s.addTarget(*set[0]);
    for (const auto& p : set)
        s.dynamicSearch(p);
    // Attached only after all offers have been made, so filling the searcher does not involve the
    // view.
    s.attach(&view);
    view.setMode(dynamicResultPyramidMode, false);
    for (auto _ : state)
        view.calculate(false);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * imageCount);
}
BENCHMARK(BM_PyramidUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
