/*
 * Tests the refinement of a map that places items on a grid whose edges wrap round, so that items
 * with like vectors become neighbours. A planted set computes each item's vector from its home
 * cell, which gives a good arrangement to start from; the tests disturb it, refine the cells in
 * place and compare neighbourDistance before and after. A true result goes with changed, better
 * cells, while after a false one the cells must be as they were. Fixed random seeds give the same
 * starts on each run.
 */
#include "maprefiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

using lumetra::mapRefiner;

// The grid has 12 x 10 = 120 cells, numbered row by row from 0 to 119.
constexpr unsigned int g_X = 12, g_Y = 10, g_Dims = 99;

// Items whose vectors embed their home cell on the torus (a circle per axis), so
// that the home arrangement is the best there is; the other components stay 0.
struct plantedSet {
    std::vector<std::array<float, g_Dims>> vectors;
    // Points into the buffers of vectors, so vectors must not be resized once this is filled, and
    // a copied set would still point at the vectors of the first one.
    std::vector<const float*> features;
    std::vector<std::uint32_t> home;

    // n must be at most 120: item i takes entry i of the shuffled cell list, so homes are distinct
    // and the cells left over stay free.
    explicit plantedSet(unsigned int n)
    {
        std::mt19937 random(5);
        std::vector<std::uint32_t> cells(g_X * g_Y);
        for (std::uint32_t c = 0; c < cells.size(); ++c)
            cells[c] = c;
        std::shuffle(cells.begin(), cells.end(), random);
        vectors.resize(n);
        for (unsigned int i = 0; i < n; ++i) {
            home.push_back(cells[i]);
            // Cell 25 is column 1, row 2, which gives ax = 30 degrees and ay = 72 degrees. Columns
            // 11 and 0 also lie 30 degrees apart, so the wrap-round edge looks like any other
            // step.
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
    double distance(const std::vector<std::uint32_t>& cells) const
    {
        return mapRefiner::neighbourDistance(g_X, g_Y, features, g_Dims, cells);
    }
};

void expectArrangement(const std::vector<std::uint32_t>& cells)
{
    std::set<std::uint32_t> seen;
    for (std::uint32_t c : cells) {
        EXPECT_LT(c, g_X * g_Y);
        EXPECT_TRUE(seen.insert(c).second) << "two items on cell " << c;
    }
}

} // namespace

// From a shuffled start and from a locally disturbed one, the neighbours become more
// alike; the result is an arrangement and the same on every run.
TEST(mapRefiner, bringsLikeItemsTogether)
{
    const plantedSet set(100);
    std::vector<std::uint32_t> shuffled = set.home;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(9));
    std::vector<std::uint32_t> disturbed = set.home;
    // Swaps items 0 and 1, 3 and 4, up to 96 and 97, so 66 of the 100 items leave home and 34
    // stay.
    for (std::size_t i = 0; i + 1 < disturbed.size(); i += 3)
        std::swap(disturbed[i], disturbed[i + 1]);

    for (const auto* start : {&shuffled, &disturbed}) {
        std::vector<std::uint32_t> cells = *start;
        EXPECT_TRUE(mapRefiner::refine(g_X, g_Y, set.features, g_Dims, cells, nullptr));
        expectArrangement(cells);
        EXPECT_LT(set.distance(cells), 0.8 * set.distance(*start));
        // refine overwrites its cells, so the second run needs a new copy of the start.
        std::vector<std::uint32_t> again = *start;
        mapRefiner::refine(g_X, g_Y, set.features, g_Dims, again, nullptr);
        EXPECT_EQ(again, cells);
    }
}

// Large maps are refined on several threads: the arrangement is the one a single
// thread makes.
TEST(mapRefiner, threadsGiveTheSameArrangement)
{
    constexpr unsigned int X = 40, Y = 30;
    std::vector<std::array<float, g_Dims>> vectors(1000);
    std::vector<const float*> features;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (auto& v : vectors) {
        v.fill(0.0f);
        const float a = 6.2831853f * u(random), b = 6.2831853f * u(random);
        v[0] = std::cos(a);
        v[1] = std::sin(a);
        v[2] = std::cos(b);
        v[3] = std::sin(b);
        features.push_back(v.data());
    }
    std::vector<std::uint32_t> start(X * Y);
    for (std::uint32_t c = 0; c < start.size(); ++c)
        start[c] = c;
    std::shuffle(start.begin(), start.end(), random);
    // Cutting the list after the shuffle leaves 1000 distinct cells and scatters the 200 free ones
    // over the map.
    start.resize(vectors.size());
    std::vector<std::uint32_t> one = start, four = start;
    // The true result matters here: two starts returned untouched would also be equal.
    EXPECT_TRUE(mapRefiner::refine(X, Y, features, g_Dims, one, nullptr, 1));
    EXPECT_TRUE(mapRefiner::refine(X, Y, features, g_Dims, four, nullptr, 4));
    EXPECT_EQ(one, four);
}

// Never worse: an arrangement the refinement cannot better comes back unchanged.
TEST(mapRefiner, keepsWhatItCannotBetter)
{
    plantedSet same(50);
    // Overwrites the values in place, so the pointers in features stay valid. With all vectors
    // equal, no move can change any distance.
    for (auto& v : same.vectors)
        v.fill(0.25f);
    std::vector<std::uint32_t> cells = same.home;
    EXPECT_FALSE(mapRefiner::refine(g_X, g_Y, same.features, g_Dims, cells, nullptr));
    EXPECT_EQ(cells, same.home);

    const plantedSet set(120); // the full map in its best order
    std::vector<std::uint32_t> best = set.home;
    mapRefiner::refine(g_X, g_Y, set.features, g_Dims, best, nullptr);
    EXPECT_LE(set.distance(best), set.distance(set.home));
}

TEST(mapRefiner, refusesWhatIsNoArrangement)
{
    const plantedSet set(20);
    std::vector<std::uint32_t> twice = set.home;
    twice[3] = twice[4];
    std::vector<std::uint32_t> outside = set.home;
    // 120 is the first number past the last cell, 119.
    outside[0] = g_X * g_Y;
    std::vector<std::uint32_t> shorter(set.home.begin(), set.home.end() - 1);
    const struct {
        const char* what;
        std::vector<std::uint32_t> cells;
        unsigned int X, Y;
    } cases[] = {
        {"two items on one cell", twice, g_X, g_Y},
        {"a cell outside the map", outside, g_X, g_Y},
        {"fewer cells than features", shorter, g_X, g_Y},
        {"fewer places than items", set.home, 4, 4},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> cells = c.cells;
        EXPECT_FALSE(mapRefiner::refine(c.X, c.Y, set.features, g_Dims, cells, nullptr)) << c.what;
        EXPECT_EQ(cells, c.cells) << c.what;
    }

    std::vector<std::uint32_t> cells = set.home;
    // A shuffled start leaves much to better, so the false result below comes from the abort,
    // which is requested before refine begins.
    std::shuffle(cells.begin(), cells.end(), std::mt19937(1));
    const std::vector<std::uint32_t> before = cells;
    lumetra::abortFlag abort;
    abort.request();
    EXPECT_FALSE(mapRefiner::refine(g_X, g_Y, set.features, g_Dims, cells, &abort));
    EXPECT_EQ(cells, before);
}

// A map one or two cells wide reaches the same neighbour from two sides: it counts once.
TEST(mapRefiner, neighbourDistanceCountsEachNeighbourOnce)
{
    // The vectors differ by 3 and 4 in two components, so their distance is sqrt(9 + 16) = 5.
    const std::array<float, g_Dims> a{}, b = [] {
        std::array<float, g_Dims> v{};
        v[0] = 3.0f;
        v[1] = 4.0f;
        return v;
    }();
    const std::vector<const float*> two = {a.data(), b.data()};
    EXPECT_DOUBLE_EQ(mapRefiner::neighbourDistance(2, 1, two, g_Dims, {0, 1}), 5.0);
    // On a 3 x 3 map cell 4 is column 1, row 1, which touches cell 0 only diagonally; with no pair
    // to measure the result is 0.
    EXPECT_DOUBLE_EQ(mapRefiner::neighbourDistance(3, 3, two, g_Dims, {0, 4}), 0.0) << "no 4-neighbours";
    EXPECT_DOUBLE_EQ(mapRefiner::neighbourDistance(1, 1, {a.data()}, g_Dims, {0}), 0.0);
}
