#include "maprefiner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <thread>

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

// Runs fn(first, last) over [0, n) in slices on up to `threads` threads; the slices
// write disjoint data, so the result does not depend on the number of threads.
template <typename Fn>
void parallelFor(unsigned int n, unsigned int threads, const Fn& fn)
{
    threads = std::max(1u, std::min(threads, n));
    if (threads == 1) {
        fn(0u, n);
        return;
    }
    std::vector<std::thread> pool;
    for (unsigned int t = 0; t < threads; ++t)
        pool.emplace_back([&fn, t, n, threads] { fn(n * t / threads, n * (t + 1) / threads); });
    for (std::thread& th : pool)
        th.join();
}

// The smoothed map: per cell the Gaussian-weighted mean of the vectors of the occupied
// cells around it on the torus (separable, along rows and then along columns). A cell
// with no occupied cell in reach gets the mean of all vectors.
class smoothedMap {
public:
    smoothedMap(unsigned int X, unsigned int Y, unsigned int dims, unsigned int threads)
        : m_X(X), m_Y(Y), m_Dims(dims), m_Threads(threads)
    {
        const std::size_t cells = std::size_t(X) * Y;
        m_Sum.resize(cells * dims);
        m_Tmp.resize(cells * dims);
        m_Weight.resize(cells);
        m_TmpWeight.resize(cells);
    }

    void build(const std::vector<int>& grid, const std::vector<const float*>& features, float radius)
    {
        const std::size_t cells = grid.size();
        std::fill(m_Sum.begin(), m_Sum.end(), 0.0f);
        std::vector<float> mean(m_Dims, 0.0f);
        float occupied = 0.0f;
        for (std::size_t c = 0; c < cells; ++c) {
            m_Weight[c] = grid[c] >= 0 ? 1.0f : 0.0f;
            if (grid[c] >= 0) {
                const float* v = features[std::size_t(grid[c])];
                std::copy(v, v + m_Dims, m_Sum.begin() + std::ptrdiff_t(c * m_Dims));
                for (unsigned int k = 0; k < m_Dims; ++k)
                    mean[k] += v[k];
                occupied += 1.0f;
            }
        }
        for (float& m : mean)
            m /= std::max(1.0f, occupied);
        const int reach = std::max(1, int(std::ceil(2.0f * radius)));
        std::vector<float> taps(std::size_t(2 * reach + 1));
        for (int t = -reach; t <= reach; ++t)
            taps[std::size_t(t + reach)] = std::exp(-float(t * t) / (2.0f * radius * radius));
        parallelFor(m_Y, m_Threads, [&](unsigned int y0, unsigned int y1) { alongRows(taps, y0, y1); });
        parallelFor(m_Y, m_Threads, [&](unsigned int y0, unsigned int y1) { alongColumns(taps, y0, y1, mean); });
    }

    const float* at(std::size_t cell) const { return &m_Sum[cell * m_Dims]; }

private:
    static unsigned int wrap(int i, int n) { return unsigned(((i % n) + n) % n); }

    // m_Sum, m_Weight -> m_Tmp, m_TmpWeight for rows [y0, y1).
    void alongRows(const std::vector<float>& taps, unsigned int y0, unsigned int y1)
    {
        const int reach = int(taps.size() / 2);
        for (unsigned int y = y0; y < y1; ++y) {
            const std::size_t row = std::size_t(y) * m_X;
            for (unsigned int x = 0; x < m_X; ++x) {
                float* o = &m_Tmp[(row + x) * m_Dims];
                std::fill(o, o + m_Dims, 0.0f);
                float w = 0.0f;
                for (int t = -reach; t <= reach; ++t) {
                    const std::size_t source = row + wrap(int(x) + t, int(m_X));
                    if (m_Weight[source] == 0.0f)
                        continue;
                    const float tap = taps[std::size_t(t + reach)];
                    const float* s = &m_Sum[source * m_Dims];
                    for (unsigned int k = 0; k < m_Dims; ++k)
                        o[k] += tap * s[k];
                    w += tap * m_Weight[source];
                }
                m_TmpWeight[row + x] = w;
            }
        }
    }

    // m_Tmp, m_TmpWeight -> the normalised m_Sum for rows [y0, y1): whole rows at a
    // time, so the inner loop runs over contiguous memory.
    void alongColumns(const std::vector<float>& taps, unsigned int y0, unsigned int y1, const std::vector<float>& mean)
    {
        const int reach = int(taps.size() / 2);
        const std::size_t rowFloats = std::size_t(m_X) * m_Dims;
        for (unsigned int y = y0; y < y1; ++y) {
            float* o = &m_Sum[std::size_t(y) * rowFloats];
            float* ow = &m_Weight[std::size_t(y) * m_X];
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
                    std::copy(mean.begin(), mean.end(), f);
                }
            }
        }
    }

    unsigned int m_X, m_Y, m_Dims, m_Threads;
    std::vector<float> m_Sum, m_Tmp, m_Weight, m_TmpWeight;
};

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
// against the smoothed map. These are the blocks whose first row lies in [y0, y1).
void assignBlockRows(unsigned int X, unsigned int Y, unsigned int ox, unsigned int oy, unsigned int y0, unsigned int y1,
                     const smoothedMap& map, const std::vector<const float*>& features, unsigned int dims,
                     std::vector<int>& grid)
{
    const unsigned int b = mapRefiner::m_uBlockSide;
    std::vector<std::size_t> blockCells;
    std::vector<int> items;
    std::vector<float> cost;
    for (unsigned int by = y0; by < y1; by += b)
        for (unsigned int bx = 0; bx < X; bx += b) {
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
                    cost[std::size_t(i) * std::size_t(m) + std::size_t(j)] =
                        squaredDistance(features[std::size_t(items[std::size_t(i)])], map.at(blockCells[std::size_t(j)]), dims);
            const std::vector<int> column = assign(cost, n, m);
            for (std::size_t cell : blockCells)
                grid[cell] = -1;
            for (int i = 0; i < n; ++i)
                grid[blockCells[std::size_t(column[std::size_t(i)])]] = items[std::size_t(i)];
        }
}

// One round over the whole map.
void assignBlocks(unsigned int X, unsigned int Y, unsigned int ox, unsigned int oy, const smoothedMap& map,
                  const std::vector<const float*>& features, unsigned int dims, std::vector<int>& grid,
                  unsigned int threads)
{
    const unsigned int b = mapRefiner::m_uBlockSide;
    const unsigned int blockRows = (Y + b - 1) / b;
    // Each block row owns its cells; the smoothed map is only read.
    parallelFor(blockRows, threads, [&](unsigned int r0, unsigned int r1) {
        assignBlockRows(X, Y, ox, oy, r0 * b, std::min(r1 * b, Y), map, features, dims, grid);
    });
}

} // namespace

double mapRefiner::neighbourDistance(unsigned int X, unsigned int Y, const std::vector<const float*>& features,
                                     unsigned int dims, const std::vector<std::uint32_t>& cells)
{
    std::vector<int> grid(std::size_t(X) * Y, -1);
    for (std::size_t i = 0; i < cells.size(); ++i)
        grid[cells[i]] = int(i);
    double total = 0.0;
    unsigned int counted = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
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
        if (seen) {
            total += sum / seen;
            ++counted;
        }
    }
    return counted ? total / counted : 0.0;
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
        threads = places < 20000 ? 1u : std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    smoothedMap map(X, Y, dims, threads);
    std::mt19937 random(m_uSeed);
    for (float radius = m_fStartRadius; radius >= m_fEndRadius; radius *= m_fRadiusFactor) {
        if (abortRequested(abort))
            return false;
        map.build(grid, features, radius);
        const unsigned int ox = unsigned(random() % m_uBlockSide), oy = unsigned(random() % m_uBlockSide);
        assignBlocks(X, Y, ox, oy, map, features, dims, grid, threads);
    }

    std::vector<std::uint32_t> refined(cells.size());
    for (std::size_t c = 0; c < places; ++c)
        if (grid[c] >= 0)
            refined[std::size_t(grid[c])] = std::uint32_t(c);
    if (neighbourDistance(X, Y, features, dims, refined) >= neighbourDistance(X, Y, features, dims, cells))
        return false;
    cells = std::move(refined);
    return true;
}

} // namespace lumetra
