#include "mapplacer.h"

#include "maprefiner.h"
#include "smoothedmap.h"
#include "somthreads.h"
#include "vectordistance.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace lumetra {

namespace {

// The grid of the placed items (-1: free), or an empty one when two share a cell or
// one lies outside.
std::vector<int> gridOf(std::size_t places, const std::vector<std::uint32_t>& cells)
{
    std::vector<int> grid(places, -1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == mapPlacer::m_uUnplaced)
            continue;
        if (cells[i] >= places || grid[cells[i]] >= 0)
            return {};
        grid[cells[i]] = int(i);
    }
    return grid;
}

// The free cell nearest (x, y) on the torus: the ring of Chebyshev radius r = 0, 1, ...
// that first holds a free cell, and in it the cell that scores least (score(cell));
// ties go to the lower cell number. grid must hold a free cell.
template <typename Score>
std::uint32_t nearestFree(unsigned int X, unsigned int Y, unsigned int x, unsigned int y, const std::vector<int>& grid,
                          Score&& score)
{
    const unsigned int most = std::max(X, Y);
    for (unsigned int r = 0; r <= most; ++r) {
        std::uint32_t best = mapPlacer::m_uUnplaced;
        float bestScore = std::numeric_limits<float>::infinity();
        const int R = int(r);
        for (int dy = -R; dy <= R; ++dy) {
            for (int dx = -R; dx <= R; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != R)
                    continue;
                const unsigned int cx = unsigned((int(x) + dx) % int(X) + int(X)) % X;
                const unsigned int cy = unsigned((int(y) + dy) % int(Y) + int(Y)) % Y;
                const std::uint32_t cell = cy * X + cx;
                if (grid[cell] >= 0)
                    continue;
                const float s = score(cell);
                if (s < bestScore || (s == bestScore && cell < best)) {
                    bestScore = s;
                    best = cell;
                }
            }
        }
        if (best != mapPlacer::m_uUnplaced)
            return best;
    }
    return mapPlacer::m_uUnplaced;
}

} // namespace

bool mapPlacer::place(unsigned int X, unsigned int Y, const std::vector<const float*>& features, unsigned int dims,
                      std::vector<std::uint32_t>& cells, const abortFlag* abort, unsigned int threads)
{
    const std::size_t places = std::size_t(X) * Y;
    if (X == 0 || Y == 0 || cells.size() != features.size() || places < cells.size() ||
        places > std::numeric_limits<std::uint32_t>::max())
        return false;
    std::vector<int> grid = gridOf(places, cells);
    if (grid.empty())
        return false;
    std::vector<std::size_t> fresh;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == m_uUnplaced)
            fresh.push_back(i);
    if (fresh.empty())
        return true;
    std::vector<std::uint32_t> freeCells;
    for (std::size_t c = 0; c < places; ++c)
        if (grid[c] < 0)
            freeCells.push_back(std::uint32_t(c));
    if (freeCells.size() < fresh.size())
        return false;

    if (threads == 0)
        threads = places < 20000 ? 1u : std::min(somThreads::hardwareThreads(), 16u);
    somThreads team(threads);
    // The map of the kept items; without one every free cell matches alike and the
    // new items fill the map in cell order (then the refinement sorts them).
    std::vector<const float*> kept;
    std::vector<int> keptGrid(places, -1);
    for (std::size_t c = 0; c < places; ++c)
        if (grid[c] >= 0) {
            keptGrid[c] = int(kept.size());
            kept.push_back(features[std::size_t(grid[c])]);
        }
    smoothedMap map(X, Y, dims, kept.empty() ? std::vector<float>(dims, 0.0f) : meanVector(kept, dims, team));
    map.build(keptGrid, kept, m_fMatchRadius, team);
    if (abortRequested(abort))
        return false;

    // Every new item's best free cell, each found on its own.
    std::vector<std::uint32_t> wanted(fresh.size());
    std::vector<float> match(fresh.size());
    team.forRanges(fresh.size(), 4, [&](std::size_t first, std::size_t last) {
        for (std::size_t f = first; f < last; ++f) {
            const float* v = features[fresh[f]];
            float best = std::numeric_limits<float>::infinity();
            std::uint32_t cell = freeCells.front();
            for (std::uint32_t c : freeCells) {
                const float d = squaredDistance(v, map.at(c), dims);
                if (d < best) {
                    best = d;
                    cell = c;
                }
            }
            wanted[f] = cell;
            match[f] = best;
        }
    });
    if (abortRequested(abort))
        return false;

    // The best matches first; one that finds its cell taken gets the nearest free one.
    std::vector<std::size_t> order(fresh.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return match[a] < match[b]; });
    std::vector<std::uint32_t> placed = cells;
    for (std::size_t f : order) {
        const float* v = features[fresh[f]];
        std::uint32_t cell = wanted[f];
        if (grid[cell] >= 0)
            cell = nearestFree(X, Y, cell % X, cell / X, grid,
                               [&](std::uint32_t c) { return squaredDistance(v, map.at(c), dims); });
        grid[cell] = int(fresh[f]);
        placed[fresh[f]] = cell;
    }

    std::vector<char> movable(cells.size(), 0);
    for (std::size_t i : fresh)
        movable[i] = 1;
    if (abortRequested(abort))
        return false;
    mapRefiner::refineAround(X, Y, features, dims, placed, movable, abort, threads);
    if (abortRequested(abort))
        return false;
    cells = std::move(placed);
    return true;
}

bool mapPlacer::regrid(unsigned int X, unsigned int Y, unsigned int newX, unsigned int newY,
                       std::vector<std::uint32_t>& cells)
{
    if (X == 0 || Y == 0 || newX == 0 || newY == 0)
        return false;
    const std::size_t places = std::size_t(X) * Y, newPlaces = std::size_t(newX) * newY;
    if (newPlaces > std::numeric_limits<std::uint32_t>::max())
        return false;
    if (gridOf(places, cells).empty())
        return false;
    const std::size_t placedCount = std::size_t(
        std::count_if(cells.begin(), cells.end(), [](std::uint32_t c) { return c != m_uUnplaced; }));
    if (placedCount > newPlaces)
        return false;
    // The cell's centre scaled to the new sides: a side that grows spreads its cells out
    // without two meeting, one that shrinks brings neighbours onto one cell.
    std::vector<int> grid(newPlaces, -1);
    std::vector<std::uint32_t> moved(cells.size(), m_uUnplaced);
    std::vector<std::size_t> homeless;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == m_uUnplaced)
            continue;
        const std::uint64_t x = cells[i] % X, y = cells[i] / X;
        const std::uint32_t nx = std::uint32_t(((2 * x + 1) * newX) / (2 * std::uint64_t(X)));
        const std::uint32_t ny = std::uint32_t(((2 * y + 1) * newY) / (2 * std::uint64_t(Y)));
        const std::uint32_t cell = ny * newX + nx;
        if (grid[cell] >= 0) {
            homeless.push_back(i);
            moved[i] = cell; // where it wanted to go
            continue;
        }
        grid[cell] = int(i);
        moved[i] = cell;
    }
    for (std::size_t i : homeless) {
        const std::uint32_t at = moved[i];
        const std::uint32_t cell = nearestFree(newX, newY, at % newX, at / newX, grid, [](std::uint32_t) { return 0.0f; });
        grid[cell] = int(i);
        moved[i] = cell;
    }
    cells = std::move(moved);
    return true;
}

} // namespace lumetra
