#include "imagev2.h"

#include <benchmark/benchmark.h>

// Filling a photograph-sized RGBA raster: the cost of every opaque-alpha and
// background step on a decoded picture.
static void BM_FillRgba4000x3000(benchmark::State& state)
{
    imagev2<unsigned char> img;
    img.create(4000, 3000, 4);
    img.setColorSpace(imagev2<unsigned char>::RGBA);
    const unsigned char value[] = {12, 34, 56, 255};
    for (auto _ : state) {
        img.fill(value);
        benchmark::DoNotOptimize(img.pFirstPixel());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4000 * 3000 * 4);
}
BENCHMARK(BM_FillRgba4000x3000)->Unit(benchmark::kMillisecond);

// The alpha byte alone (pre = 3), as when a decoded thumbnail is made opaque.
static void BM_FillAlphaOnly4000x3000(benchmark::State& state)
{
    imagev2<unsigned char> img;
    img.create(4000, 3000, 4);
    img.setPreChannels(3);
    const unsigned char value[] = {255};
    for (auto _ : state) {
        img.fill(value);
        benchmark::DoNotOptimize(img.pFirstPixel());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillAlphaOnly4000x3000)->Unit(benchmark::kMillisecond);
