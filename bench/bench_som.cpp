// Map sort of n synthetic feature vectors on the map the sorter would choose without
// a view controller (aspect 1.0, dim factor 1.2: ceil(sqrt(1.2 n)) places per side).

#include "src/hierarchicsom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

void BM_SomSort(benchmark::State& state)
{
    const unsigned int count = static_cast<unsigned int>(state.range(0));
    const unsigned int side = static_cast<unsigned int>(std::ceil(std::sqrt(1.2 * count)));
    std::vector<lumetra::node> nodes = featureLikeNodes(count);
    for (auto _ : state) {
        lumetra::hierarchicSom<float, lumetra::mutex, lumetra::node> som(&nodes, nullptr, nullptr, nullptr);
        if (!som.init(side, side) || !som.sort()) {
            state.SkipWithError("map sort failed");
            break;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["places"] = double(side) * side;
}

} // namespace

BENCHMARK(BM_SomSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SomSort)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
