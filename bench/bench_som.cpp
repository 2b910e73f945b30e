// Map sort of n synthetic feature vectors on the map the sorter would choose without
// a view controller (aspect 1.0, dim factor 1.2: ceil(sqrt(1.2 n)) places per side).
// The fourth argument is the number of threads, 0 for all cores (the default).
// An older build without that argument reads the same names with threads:0, so the
// two can be run side by side with --benchmark_filter='SomSort/n:100000/.*threads:0'.

#include "lmimage.h"
#include "lmimagedescriptor.h"
#include "hierarchicsom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <map>
#include <utility>
#include <vector>

namespace {

// Small, fully specified generator so that the vectors are the same everywhere.
class generator {
public:
    explicit generator(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}

    float unit() // [0, 1)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return float(m_state >> 40) / float(1u << 24);
    }

private:
    std::uint64_t m_state;
};

// Vectors shaped like those of photographs: colour layout DC terms around a scene
// colour with smaller AC terms, edge shares and a soft histogram over a few colour
// bins, both raised to the power 0.4 like the real components.
std::vector<lumetra::node> featureLikeNodes(unsigned int count)
{
    generator g(20261218);
    std::vector<lumetra::node> nodes(count);
    for (lumetra::node& n : nodes) {
        float* f = n.m_Features;
        const float y = 0.2f + 1.0f * g.unit();
        const float cr = 0.3f * (g.unit() - 0.5f);
        const float cb = 0.3f * (g.unit() - 0.5f);
        f[0] = y;
        f[1] = cr;
        f[2] = cb;
        for (int k = 3; k < 18; ++k)
            f[k] = 0.15f * (g.unit() - 0.5f) * (k % 3 == 0 ? 1.0f : 0.4f);
        for (int k = 18; k < 24; ++k)
            f[k] = std::pow(2.0f * g.unit() * g.unit(), 0.4f);
        float hist[75] = {};
        const int bins = 2 + int(g.unit() * 6.0f);
        float total = 0.0f;
        for (int b = 0; b < bins; ++b) {
            const int bin = int(g.unit() * 75.0f) % 75;
            const float w = g.unit();
            hist[bin] += w;
            total += w;
        }
        for (int k = 0; k < 75; ++k)
            f[24 + k] = std::pow(hist[k] / total, 0.4f);
    }
    return nodes;
}

// Feature vectors computed by the engine from small generated pictures: a sky and a
// ground colour split at a horizon, a few coloured shapes, optional stripes and noise.
// The colours come from eight scene themes with jitter, so that the set has groups of
// similar pictures like a photo collection.
std::vector<lumetra::node> pictureNodes(unsigned int count)
{
    static std::map<unsigned int, std::vector<lumetra::node>> made;
    auto found = made.find(count);
    if (found != made.end())
        return found->second;

    struct theme {
        float sky[3], ground[3], shape[3];
    };
    static const theme themes[8] = {
        {{120, 170, 230}, {220, 200, 150}, {240, 120, 60}},  // beach
        {{150, 190, 140}, {40, 90, 40}, {90, 60, 30}},       // forest
        {{15, 20, 50}, {30, 30, 40}, {240, 220, 120}},       // night
        {{210, 220, 235}, {245, 245, 250}, {60, 80, 120}},   // snow
        {{250, 150, 80}, {80, 40, 50}, {250, 220, 100}},     // sunset
        {{150, 150, 160}, {90, 90, 95}, {200, 60, 50}},      // city
        {{200, 180, 150}, {120, 80, 50}, {220, 220, 210}},   // indoor
        {{60, 120, 200}, {20, 70, 140}, {250, 250, 250}},    // water
    };
    const unsigned int w = 48, h = 36;
    generator g(99);
    std::vector<std::uint32_t> pixels(w * h);
    std::vector<lumetra::node> nodes(count);
    lumetra::sortImage record;
    for (lumetra::node& n : nodes) {
        const theme& t = themes[unsigned(g.unit() * 8.0f) % 8];
        auto jitter = [&](const float* c, float amount, float* out) {
            for (int i = 0; i < 3; ++i)
                out[i] = c[i] + amount * (g.unit() - 0.5f);
        };
        float sky[3], ground[3], shape[3];
        jitter(t.sky, 60.0f, sky);
        jitter(t.ground, 60.0f, ground);
        jitter(t.shape, 80.0f, shape);
        const unsigned int horizon = unsigned(h * (0.3f + 0.4f * g.unit()));
        const unsigned int shapes = unsigned(g.unit() * 4.0f);
        unsigned int sx[4], sy[4], sw[4], sh[4];
        for (unsigned int i = 0; i < shapes; ++i) {
            sx[i] = unsigned(g.unit() * w);
            sy[i] = unsigned(g.unit() * h);
            sw[i] = 3 + unsigned(g.unit() * w / 3);
            sh[i] = 3 + unsigned(g.unit() * h / 3);
        }
        const bool stripes = g.unit() < 0.3f;
        const bool vertical = g.unit() < 0.5f;
        const float noise = 30.0f * g.unit();
        for (unsigned int y = 0; y < h; ++y)
            for (unsigned int x = 0; x < w; ++x) {
                const float* c = y < horizon ? sky : ground;
                for (unsigned int i = 0; i < shapes; ++i)
                    if (x >= sx[i] && x < sx[i] + sw[i] && y >= sy[i] && y < sy[i] + sh[i])
                        c = shape;
                float dim = stripes && (((vertical ? x : y) / 3) % 2) ? 0.6f : 1.0f;
                std::uint32_t argb = 0xFF000000u;
                for (int i = 0; i < 3; ++i) {
                    float v = c[i] * dim + noise * (g.unit() - 0.5f);
                    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
                    argb |= std::uint32_t(v) << (16 - 8 * i);
                }
                pixels[y * w + x] = argb;
            }
        lumetra::imageDescriptor d;
        d.pImage = &record;
        d.width = w;
        d.height = h;
        d.pPixels = pixels.data();
        if (lumetra::image::calculateFeatureData(d))
            std::copy(record.featureData(), record.featureData() + 99, n.m_Features);
    }
    made[count] = nodes;
    return nodes;
}

// Mean Euclidean distance from every image to the images of its occupied
// 4-neighbour places on the torus.
double neighbourDistance(const std::vector<lumetra::node>& nodes, const std::vector<unsigned int>& placeOf,
                         unsigned int side)
{
    std::vector<int> at(std::size_t(side) * side, -1);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        at[placeOf[i]] = int(i);
    double total = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const unsigned int x = placeOf[i] % side, y = placeOf[i] / side;
        const unsigned int around[4] = {y * side + (x + 1) % side, y * side + (x + side - 1) % side,
                                        ((y + 1) % side) * side + x, ((y + side - 1) % side) * side + x};
        double sum = 0.0;
        int neighbours = 0;
        for (unsigned int p : around) {
            if (at[p] < 0)
                continue;
            double d = 0.0;
            for (int k = 0; k < 99; ++k) {
                const double c = double(nodes[i].m_Features[k]) - nodes[at[p]].m_Features[k];
                d += c * c;
            }
            sum += std::sqrt(d);
            ++neighbours;
        }
        if (neighbours) {
            total += sum / neighbours;
            ++count;
        }
    }
    return count ? total / double(count) : 0.0;
}

// Sorted neighbour distance over that of random placements (mean of 10); 1.0 is no
// better than random.
double quality(const std::vector<lumetra::node>& nodes, unsigned int side)
{
    std::vector<unsigned int> sorted(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        sorted[i] = nodes[i].m_uMapYPos * side + nodes[i].m_uMapXPos;
    generator g(7);
    std::vector<unsigned int> cells(std::size_t(side) * side);
    double random = 0.0;
    for (int run = 0; run < 10; ++run) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = unsigned(i);
        for (std::size_t i = cells.size() - 1; i > 0; --i)
            std::swap(cells[i], cells[std::size_t(g.unit() * float(i + 1)) % (i + 1)]);
        random += neighbourDistance(nodes, {cells.begin(), cells.begin() + nodes.size()}, side) / 10.0;
    }
    return neighbourDistance(nodes, sorted, side) / random;
}

// With TAVELIN_SOM_DUMP=PREFIX set, the places of every run's items are written to
// PREFIX-<n>-<wide>-<pictures>.bin (column and row of each item, 32-bit, in item
// order), so that a change of the map code can be checked to give the same map byte
// for byte (cmp the files of two builds); runs with a thread count other than all
// cores add -t<threads>, so that the counts can be compared with each other too.
void dumpPlaces(const std::vector<lumetra::node>& nodes, const benchmark::State& state)
{
    const char* prefix = std::getenv("TAVELIN_SOM_DUMP");
    if (!prefix || !*prefix)
        return;
    const std::string path = std::string(prefix) + "-" + std::to_string(state.range(0)) + "-" +
                             std::to_string(state.range(1)) + "-" + std::to_string(state.range(2)) +
                             (state.range(3) ? "-t" + std::to_string(state.range(3)) : std::string()) + ".bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    for (const lumetra::node& n : nodes) {
        const std::uint32_t place[2] = {n.m_uMapXPos, n.m_uMapYPos};
        std::fwrite(place, sizeof(place), 1, f);
    }
    std::fclose(f);
}

void BM_SomSort(benchmark::State& state)
{
    const unsigned int count = static_cast<unsigned int>(state.range(0));
    const unsigned int side = static_cast<unsigned int>(std::ceil(std::sqrt(1.2 * count)));
    // Third argument 1: vectors of generated pictures instead of synthetic ones.
    std::vector<lumetra::node> nodes = state.range(2) ? pictureNodes(count) : featureLikeNodes(count);
    using som = lumetra::hierarchicSom<float, lumetra::node>;
    // Second argument 0: the portable search, for comparison with the AVX2 one.
    const bool wide = som::useWideSearch(state.range(1) != 0);
    if (state.range(1) != 0 && !wide) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const unsigned int threads = static_cast<unsigned int>(state.range(3));
    for (auto _ : state) {
        som map(&nodes, nullptr);
        map.setThreads(threads);
        if (!map.init(side, side) || !map.sort()) {
            state.SkipWithError("map sort failed");
            break;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    dumpPlaces(nodes, state);
    state.counters["places"] = double(side) * side;
    state.counters["quality"] = quality(nodes, side);
    som::useWideSearch(true);
}

} // namespace

// The thread counts of the large runs: one, two and all cores (0).
void largeRuns(benchmark::internal::Benchmark* b)
{
    for (long n : {20000, 100000})
        for (long threads : {1, 2, 0})
            b->Args({n, 1, 0, threads});
    b->Args({100000, 1, 1, 0});
}

BENCHMARK(BM_SomSort)
    ->ArgNames({"n", "wide", "pictures", "threads"})
    ->Args({1000, 1, 0, 0})
    ->Args({1000, 0, 0, 0})
    ->Args({10000, 1, 0, 0})
    ->Args({10000, 0, 0, 0})
    ->Args({10000, 1, 0, 1})
    ->Args({1000, 1, 1, 0})
    ->Args({10000, 1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SomSort)
    ->ArgNames({"n", "wide", "pictures", "threads"})
    ->Args({50000, 1, 0, 0})
    ->Args({50000, 1, 1, 0})
    ->Apply(largeRuns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
