#include "maprefiner.h"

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
// cells around it on the torus (separable, rows then columns). A cell with no
// occupied cell in reach gets the mean of all vectors.
class smoothedMap {
public:
    smoothedMap(unsigned int X, unsigned int Y, unsigned int dims) : m_X(X), m_Y(Y), m_Dims(dims)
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
        for (std::size_t c = 0; c < cells; ++c) {
            m_Weight[c] = grid[c] >= 0 ? 1.0f : 0.0f;
            if (grid[c] >= 0) {
                const float* v = features[std::size_t(grid[c])];
                std::copy(v, v + m_Dims, m_Sum.begin() + std::ptrdiff_t(c * m_Dims));
                for (unsigned int k = 0; k < m_Dims; ++k)
                    mean[k] += v[k];
            }
        }
        const int reach = std::max(1, int(std::ceil(2.0f * radius)));
        std::vector<float> taps(std::size_t(2 * reach + 1));
        for (int t = -reach; t <= reach; ++t)
            taps[std::size_t(t + reach)] = std::exp(-float(t * t) / (2.0f * radius * radius));
        pass(m_Sum, m_Weight, m_Tmp, m_TmpWeight, taps, true);
        pass(m_Tmp, m_TmpWeight, m_Sum, m_Weight, taps, false);

        float occupied = 0.0f;
        for (int g : grid)
            occupied += g >= 0;
        for (float& m : mean)
            m /= std::max(1.0f, occupied);
        for (std::size_t c = 0; c < cells; ++c) {
            float* f = &m_Sum[c * m_Dims];
            if (m_Weight[c] > 1e-6f) {
                const float inv = 1.0f / m_Weight[c];
                for (unsigned int k = 0; k < m_Dims; ++k)
                    f[k] *= inv;
            } else {
                std::copy(mean.begin(), mean.end(), f);
            }
        }
    }

    const float* at(std::size_t cell) const { return &m_Sum[cell * m_Dims]; }

private:
    // One direction of the separable filter, wrapping around.
    void pass(const std::vector<float>& in, const std::vector<float>& inWeight, std::vector<float>& out,
              std::vector<float>& outWeight, const std::vector<float>& taps, bool alongRows) const
    {
        const int reach = int(taps.size() / 2);
        const int lineLength = int(alongRows ? m_X : m_Y);
        const unsigned int lines = alongRows ? m_Y : m_X;
        std::fill(out.begin(), out.end(), 0.0f);
        std::fill(outWeight.begin(), outWeight.end(), 0.0f);
        for (unsigned int line = 0; line < lines; ++line)
            for (int i = 0; i < lineLength; ++i) {
                const std::size_t target = alongRows ? std::size_t(line) * m_X + unsigned(i) : std::size_t(i) * m_X + line;
                float* o = &out[target * m_Dims];
                for (int t = -reach; t <= reach; ++t) {
                    // A tap beyond the line's length wraps as often as it needs to.
                    const int j = ((i + t) % lineLength + lineLength) % lineLength;
                    const std::size_t source = alongRows ? std::size_t(line) * m_X + unsigned(j) : std::size_t(j) * m_X + line;
                    if (inWeight[source] == 0.0f)
                        continue;
                    const float w = taps[std::size_t(t + reach)];
                    const float* s = &in[source * m_Dims];
                    for (unsigned int k = 0; k < m_Dims; ++k)
                        o[k] += w * s[k];
                    outWeight[target] += w * inWeight[source];
                }
            }
    }

    unsigned int m_X, m_Y, m_Dims;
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
// against the smoothed map.
void assignBlocks(unsigned int X, unsigned int Y, unsigned int ox, unsigned int oy, const smoothedMap& map,
                  const std::vector<const float*>& features, unsigned int dims, std::vector<int>& grid)
{
    const unsigned int b = mapRefiner::m_uBlockSide;
    std::vector<std::size_t> blockCells;
    std::vector<int> items;
    std::vector<float> cost;
    for (unsigned int by = 0; by < Y; by += b)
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
                        std::vector<std::uint32_t>& cells, const abortFlag* abort)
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

    smoothedMap map(X, Y, dims);
    std::mt19937 random(m_uSeed);
    for (float radius = m_fStartRadius; radius >= m_fEndRadius; radius *= m_fRadiusFactor) {
        if (abortRequested(abort))
            return false;
        map.build(grid, features, radius);
        const unsigned int ox = unsigned(random() % m_uBlockSide), oy = unsigned(random() % m_uBlockSide);
        assignBlocks(X, Y, ox, oy, map, features, dims, grid);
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
