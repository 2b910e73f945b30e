#include "maprefiner.h"

#include "smoothedmap.h"
#include "somthreads.h"
#include "vectordistance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>

namespace lumetra {

namespace {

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
                  const std::vector<char>* movable, unsigned int b, somThreads& team)
{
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
            // A local refinement touches only the blocks that hold an item it may move.
            if (movable && std::none_of(items.begin(), items.end(),
                                        [movable](int item) { return (*movable)[std::size_t(item)] != 0; }))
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

namespace {

// The rounds of a schedule on the grid (items by index, -1 for an empty cell): per
// round the smoothed map of that radius, then the given number of passes of block
// assignments, each on a tiling of its own offset.
bool runSchedule(unsigned int X, unsigned int Y, const std::vector<const float*>& features, unsigned int dims,
                 std::vector<int>& grid, const mapRefiner::schedule& plan, const std::vector<char>* movable,
                 const abortFlag* abort, somThreads& team)
{
    smoothedMap map(X, Y, dims, meanVector(features, dims, team));
    std::mt19937 random(mapRefiner::m_uSeed);
    for (float radius = plan.startRadius; radius >= plan.endRadius; radius *= plan.radiusFactor) {
        for (unsigned int pass = 0; pass < plan.passes; ++pass) {
            if (abortRequested(abort))
                return false;
            map.build(grid, features, radius, team);
            const unsigned int ox = unsigned(random() % plan.blockSide);
            const unsigned int oy = unsigned(random() % plan.blockSide);
            assignBlocks(X, Y, ox, oy, map, features, dims, grid, movable, plan.blockSide, team);
        }
    }
    return true;
}

// The items' grid of an arrangement, or an empty one when the cells are no
// arrangement (out of the map, or shared).
std::vector<int> gridOf(std::size_t places, const std::vector<std::uint32_t>& cells)
{
    std::vector<int> grid(places, -1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] >= places || grid[cells[i]] >= 0)
            return {};
        grid[cells[i]] = int(i);
    }
    return grid;
}

bool refineWith(unsigned int X, unsigned int Y, const std::vector<const float*>& features, unsigned int dims,
                std::vector<std::uint32_t>& cells, const mapRefiner::schedule& plan, const std::vector<char>* movable,
                const abortFlag* abort, unsigned int threads)
{
    const std::size_t places = std::size_t(X) * Y;
    if (cells.size() < 2 || cells.size() != features.size() || places < cells.size())
        return false;
    if (movable && movable->size() != cells.size())
        return false;
    std::vector<int> grid = gridOf(places, cells);
    if (grid.empty())
        return false; // not an arrangement: leave it alone

    // Threads pay from about 20,000 cells on (a 1,000-image map has 1,200).
    if (threads == 0)
        threads = places < 20000 ? 1u : std::min(somThreads::hardwareThreads(), 16u);
    somThreads team(threads);
    for (const mapRefiner::schedule* stage = &plan; stage; stage = stage->next)
        if (!runSchedule(X, Y, features, dims, grid, *stage, movable, abort, team))
            return false;

    std::vector<std::uint32_t> refined(cells.size());
    for (std::size_t c = 0; c < places; ++c)
        if (grid[c] >= 0)
            refined[std::size_t(grid[c])] = std::uint32_t(c);
    if (neighbourDistanceOn(X, Y, features, dims, refined, team) >= neighbourDistanceOn(X, Y, features, dims, cells, team))
        return false;
    cells = std::move(refined);
    return true;
}

} // namespace

bool mapRefiner::refine(unsigned int X, unsigned int Y, const std::vector<const float*>& features, unsigned int dims,
                        std::vector<std::uint32_t>& cells, const abortFlag* abort, unsigned int threads)
{
    return refineWith(X, Y, features, dims, cells, m_Full, nullptr, abort, threads);
}

bool mapRefiner::refineAround(unsigned int X, unsigned int Y, const std::vector<const float*>& features,
                              unsigned int dims, std::vector<std::uint32_t>& cells, const std::vector<char>& movable,
                              const abortFlag* abort, unsigned int threads)
{
    return refineWith(X, Y, features, dims, cells, m_Local, &movable, abort, threads);
}

} // namespace lumetra
