#include "maprefiner.h"

#include "somthreads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>

namespace lumetra {

namespace {

float squaredDistance(const float* a, const float* b, unsigned int dims)
{
    float s = 0.0f;
    for (unsigned int k = 0; k < dims; ++k) {
        const float t = a[k] - b[k];
        s += t * t;
    }
    return s;
}

// The smoothed map: per cell the Gaussian-weighted mean of the vectors of the occupied
// cells around it on the torus (separable, along rows and then along columns). A cell
// with no occupied cell in reach gets the mean of all vectors. Rows are shared out
// among the team; each row is written by one worker, so the result does not depend on
// the number of workers.
class smoothedMap {
public:
    smoothedMap(unsigned int X, unsigned int Y, unsigned int dims, std::vector<float> mean)
        : m_X(X), m_Y(Y), m_Dims(dims), m_Mean(std::move(mean))
    {
        const std::size_t cells = std::size_t(X) * Y;
        m_Sum.resize(cells * dims);
        m_Tmp.resize(cells * dims);
        m_Weight.resize(cells);
        m_TmpWeight.resize(cells);
    }

    void build(const std::vector<int>& grid, const std::vector<const float*>& features, float radius, somThreads& team)
    {
        const int reach = std::max(1, int(std::ceil(2.0f * radius)));
        std::vector<float> taps(std::size_t(2 * reach + 1));
        for (int t = -reach; t <= reach; ++t)
            taps[std::size_t(t + reach)] = std::exp(-float(t * t) / (2.0f * radius * radius));
        team.forRanges(m_Y, 1, [&](std::size_t y0, std::size_t y1) { alongRows(grid, features, taps, y0, y1); });
        team.forRanges(m_Y, 1, [&](std::size_t y0, std::size_t y1) { alongColumns(taps, y0, y1); });
    }

    const float* at(std::size_t cell) const { return &m_Sum[cell * m_Dims]; }

private:
    static unsigned int wrap(int i, int n) { return unsigned(((i % n) + n) % n); }

    // The items' vectors -> m_Tmp, m_TmpWeight for rows [y0, y1).
    void alongRows(const std::vector<int>& grid, const std::vector<const float*>& features,
                   const std::vector<float>& taps, std::size_t y0, std::size_t y1)
    {
        const int reach = int(taps.size() / 2);
        for (std::size_t y = y0; y < y1; ++y) {
            const std::size_t row = y * m_X;
            for (unsigned int x = 0; x < m_X; ++x) {
                float* o = &m_Tmp[(row + x) * m_Dims];
                std::fill(o, o + m_Dims, 0.0f);
                float w = 0.0f;
                for (int t = -reach; t <= reach; ++t) {
                    const int item = grid[row + wrap(int(x) + t, int(m_X))];
                    if (item < 0)
                        continue;
                    const float tap = taps[std::size_t(t + reach)];
                    const float* s = features[std::size_t(item)];
                    for (unsigned int k = 0; k < m_Dims; ++k)
                        o[k] += tap * s[k];
                    w += tap;
                }
                m_TmpWeight[row + x] = w;
            }
        }
    }

    // m_Tmp, m_TmpWeight -> the normalised m_Sum for rows [y0, y1): whole rows at a
    // time, so the inner loop runs over contiguous memory.
    void alongColumns(const std::vector<float>& taps, std::size_t y0, std::size_t y1)
    {
        const int reach = int(taps.size() / 2);
        const std::size_t rowFloats = std::size_t(m_X) * m_Dims;
        for (std::size_t y = y0; y < y1; ++y) {
            float* o = &m_Sum[y * rowFloats];
            float* ow = &m_Weight[y * m_X];
            std::fill(o, o + rowFloats, 0.0f);
            std::fill(ow, ow + m_X, 0.0f);
            for (int t = -reach; t <= reach; ++t) {
                const unsigned int source = wrap(int(y) + t, int(m_Y));
                const float tap = taps[std::size_t(t + reach)];
                const float* s = &m_Tmp[std::size_t(source) * rowFloats];
                const float* sw = &m_TmpWeight[std::size_t(source) * m_X];
                for (std::size_t k = 0; k < rowFloats; ++k)
                    o[k] += tap * s[k];
                for (unsigned int x = 0; x < m_X; ++x)
                    ow[x] += tap * sw[x];
            }
            for (unsigned int x = 0; x < m_X; ++x) {
                float* f = o + std::size_t(x) * m_Dims;
                if (ow[x] > 1e-6f) {
                    const float inv = 1.0f / ow[x];
                    for (unsigned int k = 0; k < m_Dims; ++k)
                        f[k] *= inv;
                } else {
                    std::copy(m_Mean.begin(), m_Mean.end(), f);
                }
            }
        }
    }

    unsigned int m_X, m_Y, m_Dims;
    std::vector<float> m_Mean;
    std::vector<float> m_Sum, m_Tmp, m_Weight, m_TmpWeight;
};

// The mean of all vectors, summed in chunks of a fixed size and then chunk by chunk in
// order, so that it is the same for any number of workers.
std::vector<float> meanVector(const std::vector<const float*>& features, unsigned int dims, somThreads& team)
{
    constexpr std::size_t chunk = 1024;
    const std::size_t chunks = (features.size() + chunk - 1) / chunk;
    std::vector<double> partial(chunks * dims, 0.0);
    team.forRanges(chunks, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t c = c0; c < c1; ++c) {
            double* sum = &partial[c * dims];
            for (std::size_t i = c * chunk; i < std::min(features.size(), (c + 1) * chunk); ++i)
                for (unsigned int k = 0; k < dims; ++k)
                    sum[k] += features[i][k];
        }
    });
    std::vector<float> mean(dims, 0.0f);
    for (unsigned int k = 0; k < dims; ++k) {
        double total = 0.0;
        for (std::size_t c = 0; c < chunks; ++c)
            total += partial[c * dims + k];
        mean[k] = features.empty() ? 0.0f : float(total / double(features.size()));
    }
    return mean;
}

// The least-cost assignment of n rows to m >= n columns (Kuhn and Munkres, with
// potentials, O(n^2 m)); cost is row-major n x m. Returns the column of every row.
std::vector<int> assign(const std::vector<float>& cost, int n, int m)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> u(std::size_t(n) + 1, 0.0), v(std::size_t(m) + 1, 0.0);
    std::vector<int> p(std::size_t(m) + 1, 0), way(std::size_t(m) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        p[0] = i;
        int j0 = 0;
        std::vector<double> minv(std::size_t(m) + 1, inf);
        std::vector<char> used(std::size_t(m) + 1, 0);
        do {
            used[std::size_t(j0)] = 1;
            const int i0 = p[std::size_t(j0)];
            double delta = inf;
            int j1 = 0;
            for (int j = 1; j <= m; ++j) {
                if (used[std::size_t(j)])
                    continue;
                const double cur = double(cost[std::size_t(i0 - 1) * std::size_t(m) + std::size_t(j - 1)]) -
                                   u[std::size_t(i0)] - v[std::size_t(j)];
                if (cur < minv[std::size_t(j)]) {
                    minv[std::size_t(j)] = cur;
                    way[std::size_t(j)] = j0;
                }
                if (minv[std::size_t(j)] < delta) {
                    delta = minv[std::size_t(j)];
                    j1 = j;
                }
            }
            for (int j = 0; j <= m; ++j) {
                if (used[std::size_t(j)]) {
                    u[std::size_t(p[std::size_t(j)])] += delta;
                    v[std::size_t(j)] -= delta;
                } else {
                    minv[std::size_t(j)] -= delta;
                }
            }
            j0 = j1;
        } while (p[std::size_t(j0)] != 0);
        do {
            const int j1 = way[std::size_t(j0)];
            p[std::size_t(j0)] = p[std::size_t(j1)];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int> column(std::size_t(n), -1);
    for (int j = 1; j <= m; ++j)
        if (p[std::size_t(j)] > 0)
            column[std::size_t(p[std::size_t(j)] - 1)] = j - 1;
    return column;
}

// One round: every block of the tiling, offset by (ox, oy), gets its best assignment
// against the smoothed map. The blocks are shared out among the team one range at a
// time; a block owns its cells and the smoothed map is only read, so the result does
// not depend on the number of workers.
void assignBlocks(unsigned int X, unsigned int Y, unsigned int ox, unsigned int oy, const smoothedMap& map,
                  const std::vector<const float*>& features, unsigned int dims, std::vector<int>& grid,
                  somThreads& team)
{
    const unsigned int b = mapRefiner::m_uBlockSide;
    const std::size_t blocksPerRow = (X + b - 1) / b, blockRows = (Y + b - 1) / b;
    team.forRanges(blocksPerRow * blockRows, 8, [&](std::size_t first, std::size_t last) {
        std::vector<std::size_t> blockCells;
        std::vector<int> items;
        std::vector<float> cost;
        for (std::size_t block = first; block < last; ++block) {
            const unsigned int bx = unsigned(block % blocksPerRow) * b, by = unsigned(block / blocksPerRow) * b;
            blockCells.clear();
            items.clear();
            // The last block of a row or column is cut where the tiling wraps, so
            // that no cell belongs to two blocks.
            for (unsigned int y = by; y < std::min(by + b, Y); ++y)
                for (unsigned int x = bx; x < std::min(bx + b, X); ++x) {
                    const std::size_t cell = std::size_t((y + oy) % Y) * X + (x + ox) % X;
                    blockCells.push_back(cell);
                    if (grid[cell] >= 0)
                        items.push_back(grid[cell]);
                }
            if (items.size() < 2)
                continue;
            const int n = int(items.size()), m = int(blockCells.size());
            cost.resize(std::size_t(n) * std::size_t(m));
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < m; ++j)
                    cost[std::size_t(i) * std::size_t(m) + std::size_t(j)] = squaredDistance(
                        features[std::size_t(items[std::size_t(i)])], map.at(blockCells[std::size_t(j)]), dims);
            const std::vector<int> column = assign(cost, n, m);
            for (std::size_t cell : blockCells)
                grid[cell] = -1;
            for (int i = 0; i < n; ++i)
                grid[blockCells[std::size_t(column[std::size_t(i)])]] = items[std::size_t(i)];
        }
    });
}

// The neighbour distance below, with the items shared out among the team: each item's
// own mean is written to its slot and the slots are summed in order afterwards, so the
// result does not depend on the number of workers.
double neighbourDistanceOn(unsigned int X, unsigned int Y, const std::vector<const float*>& features,
                           unsigned int dims, const std::vector<std::uint32_t>& cells, somThreads& team)
{
    std::vector<int> grid(std::size_t(X) * Y, -1);
    for (std::size_t i = 0; i < cells.size(); ++i)
        grid[cells[i]] = int(i);
    // Per item its mean distance to its neighbours, or -1 when it has none.
    std::vector<double> own(cells.size(), -1.0);
    team.forRanges(cells.size(), 256, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const unsigned int x = cells[i] % X, y = cells[i] / X;
            const std::size_t around[4] = {std::size_t(y) * X + (x + X - 1) % X, std::size_t(y) * X + (x + 1) % X,
                                           std::size_t((y + Y - 1) % Y) * X + x, std::size_t((y + 1) % Y) * X + x};
            double sum = 0.0;
            unsigned int seen = 0;
            for (unsigned int k = 0; k < 4; ++k) {
                const int other = grid[around[k]];
                // A map one or two cells wide reaches the same neighbour twice, or itself.
                if (other < 0 || std::size_t(other) == i || std::find(around, around + k, around[k]) != around + k)
                    continue;
                sum += std::sqrt(double(squaredDistance(features[i], features[std::size_t(other)], dims)));
                ++seen;
            }
            if (seen)
                own[i] = sum / seen;
        }
    });
    double total = 0.0;
    unsigned int counted = 0;
    for (double d : own)
        if (d >= 0.0) {
            total += d;
            ++counted;
        }
    return counted ? total / counted : 0.0;
}

} // namespace

double mapRefiner::neighbourDistance(unsigned int X, unsigned int Y, const std::vector<const float*>& features,
                                     unsigned int dims, const std::vector<std::uint32_t>& cells)
{
    somThreads alone(1);
    return neighbourDistanceOn(X, Y, features, dims, cells, alone);
}

bool mapRefiner::refine(unsigned int X, unsigned int Y, const std::vector<const float*>& features, unsigned int dims,
                        std::vector<std::uint32_t>& cells, const abortFlag* abort, unsigned int threads)
{
    const std::size_t places = std::size_t(X) * Y;
    if (cells.size() < 2 || cells.size() != features.size() || places < cells.size())
        return false;
    std::vector<int> grid(places, -1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] >= places || grid[cells[i]] >= 0)
            return false; // not an arrangement: leave it alone
        grid[cells[i]] = int(i);
    }

    // Threads pay from about 20,000 cells on (a 1,000-image map has 1,200).
    if (threads == 0)
        threads = places < 20000 ? 1u : std::min(somThreads::hardwareThreads(), 16u);
    somThreads team(threads);
    smoothedMap map(X, Y, dims, meanVector(features, dims, team));
    std::mt19937 random(m_uSeed);
    for (float radius = m_fStartRadius; radius >= m_fEndRadius; radius *= m_fRadiusFactor) {
        if (abortRequested(abort))
            return false;
        map.build(grid, features, radius, team);
        const unsigned int ox = unsigned(random() % m_uBlockSide), oy = unsigned(random() % m_uBlockSide);
        assignBlocks(X, Y, ox, oy, map, features, dims, grid, team);
    }

    std::vector<std::uint32_t> refined(cells.size());
    for (std::size_t c = 0; c < places; ++c)
        if (grid[c] >= 0)
            refined[std::size_t(grid[c])] = std::uint32_t(c);
    if (neighbourDistanceOn(X, Y, features, dims, refined, team) >= neighbourDistanceOn(X, Y, features, dims, cells, team))
        return false;
    cells = std::move(refined);
    return true;
}

} // namespace lumetra
