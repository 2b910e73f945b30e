// Map sort of n synthetic feature vectors on the map the sorter would choose without
// a view controller (aspect 1.0, dim factor 1.2: ceil(sqrt(1.2 n)) places per side).

#include "src/hierarchicsom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

void BM_SomSort(benchmark::State& state)
{
    const unsigned int count = static_cast<unsigned int>(state.range(0));
    const unsigned int side = static_cast<unsigned int>(std::ceil(std::sqrt(1.2 * count)));
    std::vector<lumetra::node> nodes = featureLikeNodes(count);
    using som = lumetra::hierarchicSom<float, lumetra::mutex, lumetra::node>;
    // Second argument 0: the portable search, for comparison with the AVX2 one.
    const bool wide = som::useWideSearch(state.range(1) != 0);
    if (state.range(1) != 0 && !wide) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    for (auto _ : state) {
        som map(&nodes, nullptr, nullptr, nullptr);
        if (!map.init(side, side) || !map.sort()) {
            state.SkipWithError("map sort failed");
            break;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["places"] = double(side) * side;
    state.counters["quality"] = quality(nodes, side);
    som::useWideSearch(true);
}

} // namespace

BENCHMARK(BM_SomSort)
    ->ArgNames({"n", "wide"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SomSort)
    ->ArgNames({"n", "wide"})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
