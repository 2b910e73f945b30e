#include "mapplacer.h"

#include "maprefiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

using lumetra::mapPlacer;

constexpr unsigned int g_X = 30, g_Y = 24, g_Dims = 99;
constexpr std::uint32_t g_None = mapPlacer::m_uUnplaced;

// Items whose vectors embed their home cell on the torus (a circle per axis): the home
// arrangement is the best there is, and an item placed well lands near its home.
struct plantedSet {
    std::vector<std::array<float, g_Dims>> vectors;
    std::vector<const float*> features;
    std::vector<std::uint32_t> home;

    explicit plantedSet(unsigned int n)
    {
        std::mt19937 random(11);
        std::vector<std::uint32_t> cells(g_X * g_Y);
        for (std::uint32_t c = 0; c < cells.size(); ++c)
            cells[c] = c;
        std::shuffle(cells.begin(), cells.end(), random);
        vectors.resize(n);
        for (unsigned int i = 0; i < n; ++i) {
            home.push_back(cells[i]);
            const double ax = 2 * M_PI * (cells[i] % g_X) / g_X, ay = 2 * M_PI * (cells[i] / g_X) / g_Y;
            vectors[i].fill(0.0f);
            vectors[i][0] = float(std::cos(ax));
            vectors[i][1] = float(std::sin(ax));
            vectors[i][2] = float(std::cos(ay));
            vectors[i][3] = float(std::sin(ay));
        }
        for (const auto& v : vectors)
            features.push_back(v.data());
    }
};

int torusStep(std::uint32_t a, std::uint32_t b, unsigned int X, unsigned int Y)
{
    const int dx = std::abs(int(a % X) - int(b % X)), dy = std::abs(int(a / X) - int(b / X));
    return std::max(std::min(dx, int(X) - dx), std::min(dy, int(Y) - dy));
}

void expectArrangement(const std::vector<std::uint32_t>& cells, std::size_t places)
{
    std::set<std::uint32_t> seen;
    for (std::uint32_t c : cells) {
        EXPECT_LT(c, places);
        EXPECT_TRUE(seen.insert(c).second) << "two items on cell " << c;
    }
}

// Every tenth item of a planted map is new (as if added to the folder), a few others
// are gone (their cells free).
struct grownMap {
    plantedSet set{600};
    std::vector<std::uint32_t> cells;
    grownMap()
    {
        cells = set.home;
        for (std::size_t i = 0; i < cells.size(); i += 10)
            cells[i] = g_None;
    }
};

} // namespace

// The new items land next to the items they are like; the kept items stay where they
// were, except for small steps in the blocks around a new one; far from every new item
// nothing moves.
TEST(mapPlacer, placesNewItemsNearTheirLikeAndKeepsTheRest)
{
    grownMap m;
    const std::vector<std::uint32_t> before = m.cells;
    std::vector<std::uint32_t> cells = m.cells;
    ASSERT_TRUE(mapPlacer::place(g_X, g_Y, m.set.features, g_Dims, cells, nullptr, 1));
    expectArrangement(cells, g_X * g_Y);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (before[i] == g_None) {
            EXPECT_LE(torusStep(cells[i], m.set.home[i], g_X, g_Y), 2) << "new item " << i << " far from its like";
            continue;
        }
        EXPECT_LE(torusStep(cells[i], before[i], g_X, g_Y), int(lumetra::mapRefiner::m_uBlockSide) - 1)
            << "kept item " << i << " moved across the map";
        int nearestNew = int(g_X);
        for (std::size_t j = 0; j < cells.size(); ++j)
            if (before[j] == g_None)
                nearestNew = std::min(nearestNew, torusStep(before[i], cells[j], g_X, g_Y));
        if (nearestNew >= 2 * int(lumetra::mapRefiner::m_uBlockSide)) {
            EXPECT_EQ(cells[i], before[i]) << "item " << i << " moved though no new item is near";
        }
    }
}

TEST(mapPlacer, theSameMapOnAnyNumberOfThreads)
{
    grownMap m;
    std::vector<std::uint32_t> one = m.cells;
    ASSERT_TRUE(mapPlacer::place(g_X, g_Y, m.set.features, g_Dims, one, nullptr, 1));
    for (unsigned int threads : {2u, 5u, 16u}) {
        std::vector<std::uint32_t> many = m.cells;
        ASSERT_TRUE(mapPlacer::place(g_X, g_Y, m.set.features, g_Dims, many, nullptr, threads));
        EXPECT_EQ(many, one) << threads << " threads";
    }
}

// Nothing to place into, or no arrangement to keep: refused, the cells untouched.
TEST(mapPlacer, refusesWhatItCannotPlace)
{
    plantedSet set(6);
    const struct {
        unsigned int X, Y;
        std::vector<std::uint32_t> cells;
    } cases[] = {
        {2, 2, {0, 1, 2, 3, g_None, g_None}}, // no free cell for the new items
        {3, 3, {0, 0, g_None, 1, 2, 3}},      // two on one cell
        {3, 3, {0, 1, 9, g_None, 2, 3}},      // a cell outside the map
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> cells = c.cells;
        EXPECT_FALSE(mapPlacer::place(c.X, c.Y, set.features, g_Dims, cells, nullptr, 1));
        EXPECT_EQ(cells, c.cells);
    }
    lumetra::abortFlag stop;
    stop.request();
    grownMap m;
    std::vector<std::uint32_t> cells = m.cells;
    EXPECT_FALSE(mapPlacer::place(g_X, g_Y, m.set.features, g_Dims, cells, &stop, 1));
    EXPECT_EQ(cells, m.cells);
}

// A map grown by a third keeps every item's neighbours in the same directions (the
// order along both sides stays), a shrunk one finds free cells for the items that meet.
TEST(mapPlacer, regridSpreadsCellsOutAndResolvesMeetings)
{
    plantedSet set(300);
    std::vector<std::uint32_t> cells = set.home;
    cells[5] = g_None;
    const std::vector<std::uint32_t> before = cells;
    ASSERT_TRUE(mapPlacer::regrid(g_X, g_Y, 40, 32, cells));
    expectArrangement(std::vector<std::uint32_t>(cells.begin() + 6, cells.end()), 40 * 32);
    EXPECT_EQ(cells[5], g_None);
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = 0; j < cells.size(); ++j) {
            if (before[i] == g_None || before[j] == g_None)
                continue;
            if (before[i] % g_X < before[j] % g_X) {
                EXPECT_LT(cells[i] % 40, cells[j] % 40);
            }
            if (before[i] / g_X < before[j] / g_X) {
                EXPECT_LT(cells[i] / 40, cells[j] / 40);
            }
        }

    std::vector<std::uint32_t> shrunk = set.home;
    ASSERT_TRUE(mapPlacer::regrid(g_X, g_Y, 20, 16, shrunk));
    expectArrangement(shrunk, 20 * 16);
    std::vector<std::uint32_t> tooSmall = set.home;
    EXPECT_FALSE(mapPlacer::regrid(g_X, g_Y, 10, 10, tooSmall));
    EXPECT_EQ(tooSmall, set.home);
}
