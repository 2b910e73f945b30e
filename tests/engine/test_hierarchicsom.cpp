/*
 * Checks the self-organising map that gives each item of an array its own cell on a wrapping grid.
 * Most tests build seeded feature vectors, copy them into nodes or records, run init and then
 * sort, and read the places back out of the items themselves. Results are held against a slow
 * in-test model of the same algorithm, against a run on one thread, or against properties such as
 * distinct places and close neighbours. The rest cover refused inputs, progress callbacks and
 * aborting, using a callback that snapshots the places while the sort is running. A sort has 26
 * passes, the first of which places items in array order, and many expected values rest on that.
 */
#include "hierarchicsom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace lumetra;

namespace {

// Equals the largest entry of dimsOfPass in the reference map, so its component loops stay inside
// a vec.
constexpr unsigned int kDims = 99;
using vec = std::array<float, kDims>;
using nodeSom = hierarchicSom<float, node>;
using sortSom = hierarchicSom<float, refPtr<sortImage>>;
using controllerSom = hierarchicSom<float, refPtr<controllerImage>>;
using place = std::pair<unsigned int, unsigned int>;

// The nodes keep the order of the vectors, so place i read back later belongs to vector i.
// m_Features must have room for kDims floats.
std::vector<node> makeNodes(const std::vector<vec>& vectors)
{
    std::vector<node> nodes(vectors.size());
    for (std::size_t i = 0; i < vectors.size(); ++i)
        std::copy(vectors[i].begin(), vectors[i].end(), nodes[i].m_Features);
    return nodes;
}

template <typename R>
std::vector<refPtr<R>> makeRecords(const std::vector<vec>& vectors)
{
    std::vector<refPtr<R>> records;
    for (const vec& v : vectors) {
        refPtr<R> r(new R);
        // v is const, so its data() would give a pointer to const; the local copy provides a
        // writable one.
        vec copy = v;
        r->setFeatureData(2, copy.data());
        records.push_back(r);
    }
    return records;
}

place placeOf(const node& n)
{
    return {n.m_uMapXPos, n.m_uMapYPos};
}

template <typename R>
place placeOf(const refPtr<R>& r)
{
    return {r->m_uMapXPos, r->m_uMapYPos};
}

// Overload resolution picks the placeOf for plain nodes or for reference-counted records. The
// result is a snapshot by value, so a later pass that moves the items does not change it.
template <typename T>
std::vector<place> placesOf(const std::vector<T>& items)
{
    std::vector<place> out;
    for (const T& item : items)
        out.push_back(placeOf(item));
    return out;
}

// Feature-like vectors: a colour layout block around a cluster centre, small edge
// shares and a histogram in 0..1.
std::vector<vec> clusteredVectors(unsigned int count, unsigned int clusters, std::uint32_t seed)
{
    // The fixed seed makes the vectors repeatable. Item i belongs to cluster i % clusters, so
    // clusters are interleaved in the array: with 4 clusters, items 0, 4 and 8 share a centre.
    // Pass 0, which places in array order, therefore starts from a thoroughly mixed map. The noise
    // can push a component slightly outside the range of its centre.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<vec> centres(clusters);
    for (vec& c : centres)
        for (unsigned int k = 0; k < kDims; ++k)
            c[k] = k < 18 ? unit(rng) - 0.5f : unit(rng);
    std::vector<vec> out(count);
    for (unsigned int i = 0; i < count; ++i)
        for (unsigned int k = 0; k < kDims; ++k)
            out[i][k] = centres[i % clusters][k] + noise(rng);
    return out;
}

// With as many clusters as items, i % count is i, so each vector gets a centre of its own and no
// grouping is built in.
std::vector<vec> randomVectors(unsigned int count, std::uint32_t seed)
{
    return clusteredVectors(count, count, seed);
}

::testing::AssertionResult onePlacePerItem(const std::vector<place>& places, unsigned int x, unsigned int y)
{
    // Stops at the first offending item and names it. The range test comes before the insertion,
    // so a place off the map is reported as such and not as a duplicate.
    std::set<place> seen;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].first >= x || places[i].second >= y)
            return ::testing::AssertionFailure() << "item " << i << " is off the " << x << "x" << y << " map";
        if (!seen.insert(places[i]).second)
            return ::testing::AssertionFailure()
                   << "item " << i << " shares place (" << places[i].first << ", " << places[i].second << ")";
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------
// A plain transcription of the map, written for clarity rather than speed: full
// distances, explicit padded map, no shortcuts. The optimised map must agree with it
// place by place.
class referenceSom {
public:
    referenceSom(std::vector<vec> items, unsigned int x, unsigned int y) : m_items(std::move(items)), m_x(x), m_y(y)
    {
    }

    // Each pass places all items by searching the net left by the pass before, then smooths that
    // net and rebuilds the coarser levels for the next search. The number of items must not exceed
    // m_x * m_y, because pass 0 uses the item index as the place.
    std::vector<place> run()
    {
        // Entry pass is the number of components compared while searching in that pass; entry pass
        // + 1 is how many are written, smoothed and averaged for the next one. That is why 26
        // passes need 27 entries. The leading 0 belongs to pass 0, which does not search.
        static const unsigned int dimsOfPass[27] = {0,  3,  3,  6,  9,  12, 15, 18, 18, 24, 24, 24, 99, 99,
                                                    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
        build();
        std::vector<place> result(m_items.size());
        for (unsigned int pass = 0; pass < 26; ++pass) {
            m_dims = dimsOfPass[pass];
            // An empty place keeps its old net vector with weight 1, while an occupied one gets
            // four times its item's vector with weight 4. Smoothing thus counts an item four times
            // as much as a leftover: a window of 9 places with 3 occupied is divided by 3 * 4 + 6
            // = 18.
            std::fill(m_weight.begin(), m_weight.end(), 1);
            // Every place becomes free again, so an item may move anywhere in each pass.
            for (auto& counts : m_count)
                std::fill(counts.begin(), counts.end(), 0);
            for (std::size_t n = 0; n < m_items.size(); ++n) {
                unsigned int p = pass == 0 ? unsigned(n) : search(m_items[n]);
                result[n] = {p % m_x, p / m_x};
                // Overwriting the net in the middle of a pass does not disturb later searches:
                // place p is full from here on, so search skips it, and the coarser levels are not
                // rebuilt until all items are placed.
                for (unsigned int k = 0; k < dimsOfPass[pass + 1]; ++k)
                    m_net[0][p][k] = 4.0f * m_items[n][k];
                m_weight[p] = 4;
                // Books the item on each level, so a coarse cell counts the items anywhere beneath
                // it. Place (5, 3) is cell (2, 1) on level 1 and cell (1, 0) on level 2.
                for (unsigned int l = 0; l < m_w.size(); ++l)
                    m_count[l][((p / m_x) >> l) * m_w[l] + ((p % m_x) >> l)] += 1;
            }
            if (pass == 25)
                break;
            // The factor falls by 1/23 per pass, from 1 at pass 0 to about 0 at pass 23, and is
            // negative at pass 24. For a map 40 wide, rx is 19 at pass 0 and int(0.565 * 20 - 1) =
            // 10 at pass 10. The two lines below keep the radius at 1 or more.
            const float s = 1.0f + float(pass) * -0.04347826f;
            int rx = int(s * (float(m_x) * 0.5f) - 1.0f);
            int ry = int(s * (float(m_y) * 0.5f) - 1.0f);
            rx = rx <= 0 ? 1 : rx;
            ry = ry <= 0 ? 1 : ry;
            // Switches to the component count of the next pass, since smooth and average prepare
            // what that pass will compare. A component added here is still zero at the empty
            // places, as no earlier pass wrote it.
            m_dims = dimsOfPass[pass + 1];
            // Smoothing must come first, because average derives the coarse levels from the
            // smoothed level 0.
            smooth(rx, ry);
            average();
        }
        return result;
    }

private:
    // Returns how many borders n has reached, which is the number of coarse levels above the map
    // itself: 249 places give 0, 250 give 1, and 25 x 60 = 1500 give 3.
    static unsigned int levels(unsigned int n)
    {
        const unsigned int borders[] = {250, 500, 1250, 3500, 10000, 25000};
        unsigned int l = 0;
        while (l < 6 && n >= borders[l])
            ++l;
        return l;
    }

    void build()
    {
        const unsigned int top = levels(m_x * m_y);
        m_w = {m_x};
        m_h = {m_y};
        for (unsigned int l = 1; l <= top; ++l) {
            // Halves are rounded up so that an odd last column or row still has a parent cell: a
            // side of 19 becomes 10, then 5.
            m_w.push_back((m_w.back() + 1) / 2);
            m_h.push_back((m_h.back() + 1) / 2);
        }
        m_net.assign(top + 1, {});
        m_count.assign(top + 1, {});
        m_capacity.assign(top + 1, {});
        for (unsigned int l = 0; l <= top; ++l) {
            m_net[l].assign(m_w[l] * m_h[l], vec{});
            m_count[l].assign(m_w[l] * m_h[l], 0);
            m_capacity[l].assign(m_w[l] * m_h[l], 0);
            // Counts the real places below each cell instead of assuming 4 per level. On a 19 x 19
            // map a level 1 cell normally covers 4 places, one on the right or bottom edge 2, and
            // the corner cell just 1. Assuming 4 there would make a full edge cell look free.
            for (unsigned int y = 0; y < m_y; ++y)
                for (unsigned int x = 0; x < m_x; ++x)
                    m_capacity[l][(y >> l) * m_w[l] + (x >> l)] += 1;
        }
        m_weight.assign(m_x * m_y, 0);
    }

    float distance(const vec& a, const vec& b) const
    {
        // Adds in component order in single precision. Another order may round differently and so
        // choose another place.
        float sum = 0.0f;
        for (unsigned int k = 0; k < m_dims; ++k)
            sum += (a[k] - b[k]) * (a[k] - b[k]);
        return sum;
    }

    // Scans the whole coarsest level, then descends one level at a time, looking at the children
    // of the chosen cell and of its eight neighbours. Since items are booked on every level, a
    // cell with count below capacity always has a free child, so the descent can go on. Without
    // coarse levels the full scan is already the answer and the descent loop does not run.
    unsigned int search(const vec& item) const
    {
        unsigned int l = unsigned(m_w.size()) - 1;
        float best = 3.4028235e38f;
        unsigned int chosen = 0;
        // The comparison is <=, so among equal distances the last cell scanned wins. Using < would
        // change the map wherever distances tie, as they do throughout for identical vectors.
        for (unsigned int k = 0; k < m_w[l] * m_h[l]; ++k)
            if (m_count[l][k] < m_capacity[l][k] && distance(item, m_net[l][k]) <= best) {
                best = distance(item, m_net[l][k]);
                chosen = k;
            }
        // The cell itself comes first, then up, left, right, down and the diagonals. With <= a
        // later neighbour wins a tie, so this order is part of the result.
        const int dx[9] = {0, 0, -1, 1, 0, -1, 1, -1, 1};
        const int dy[9] = {0, -1, 0, 0, 1, 1, 1, -1, -1};
        while (l-- > 0) {
            const int upperW = int(m_w[l + 1]), upperH = int(m_h[l + 1]);
            // Row and column are taken before the loop because chosen is overwritten while the
            // children are being compared.
            const int row = int(chosen) / upperW, col = int(chosen) % upperW;
            // Starts afresh on each level: the coarse cell's distance may be smaller than that of
            // any child, and keeping it could reject them all.
            best = 3.4028235e38f;
            for (int j = 0; j < 9; ++j) {
                // Neighbours wrap around the edges. Adding the side first keeps the operand of %
                // from being negative for row or column 0.
                const int r = (row + upperH + dy[j]) % upperH;
                const int c = (col + upperW + dx[j]) % upperW;
                // The bounds drop children that an odd side does not have: with 19 rows, parent
                // row 9 has row 18 but no row 19.
                for (int cr = 2 * r; cr <= 2 * r + 1 && cr < int(m_h[l]); ++cr)
                    for (int cc = 2 * c; cc <= 2 * c + 1 && cc < int(m_w[l]); ++cc) {
                        const unsigned int k = cr * m_w[l] + cc;
                        if (m_count[l][k] < m_capacity[l][k] && distance(item, m_net[l][k]) <= best) {
                            best = distance(item, m_net[l][k]);
                            chosen = k;
                        }
                    }
            }
        }
        return chosen;
    }

    // Replaces each net vector by the weighted mean over a window of 2 * rx + 1 by 2 * ry + 1
    // places. The map is padded by one radius on each side with wrapped copies, so windows at an
    // edge need no special case, and summed-area tables give a window's sum from four corners.
    void smooth(int rx, int ry)
    {
        const int pw = int(m_x) + 2 * rx, ph = int(m_y) + 2 * ry;
        // Maps a padded position to the real place it repeats. With 13 columns and rx = 5, padded
        // column 0 is (-5 + 13) % 13 = 8. The second % brings results that were not negative back
        // into range.
        auto source = [&](int px, int py) {
            const int x = ((px - rx) % int(m_x) + int(m_x)) % int(m_x);
            const int y = ((py - ry) % int(m_y) + int(m_y)) % int(m_y);
            return unsigned(y) * m_x + unsigned(x);
        };
        // Summed-area tables with a zero first row and column; each row is summed left
        // to right and added to the row above.
        std::vector<vec> sat((pw + 1) * (ph + 1), vec{});
        // Weights are whole numbers and are summed exactly; the feature sums are floats, whose
        // rounding depends on the order of the additions.
        std::vector<long long> wsat((pw + 1) * (ph + 1), 0);
        for (int py = 0; py < ph; ++py) {
            vec rowSum{};
            long long rowWeight = 0;
            for (int px = 0; px < pw; ++px) {
                const unsigned int p = source(px, py);
                for (unsigned int k = 0; k < m_dims; ++k) {
                    rowSum[k] += m_net[0][p][k];
                    sat[(py + 1) * (pw + 1) + px + 1][k] = sat[py * (pw + 1) + px + 1][k] + rowSum[k];
                }
                rowWeight += m_weight[p];
                wsat[(py + 1) * (pw + 1) + px + 1] = wsat[py * (pw + 1) + px + 1] + rowWeight;
            }
        }
        for (unsigned int y = 0; y < m_y; ++y)
            for (unsigned int x = 0; x < m_x; ++x) {
                // a, b, c and d are the top left, top right, bottom left and bottom right corners
                // of the window in the tables. It spans padded columns x to x + 2 * rx, whose
                // middle x + rx is the real column x.
                const int a = y * (pw + 1) + x, b = a + 2 * rx + 1;
                const int c = (y + 2 * ry + 1) * (pw + 1) + x, d = c + 2 * rx + 1;
                // Cannot be zero, since each place weighs at least 1.
                const float w = float(wsat[d] - wsat[b] - wsat[c] + wsat[a]);
                // Writing back into level 0 is possible because the tables already hold all the
                // sums. The subtraction order below matters for float rounding.
                for (unsigned int k = 0; k < m_dims; ++k)
                    m_net[0][y * m_x + x][k] = (sat[d][k] - sat[b][k] - sat[c][k] + sat[a][k]) / w;
            }
    }

    // Builds each level from the one beneath it, so the levels must be done from fine to coarse.
    void average()
    {
        for (unsigned int l = 0; l + 1 < m_w.size(); ++l)
            for (unsigned int r = 0; r < m_h[l + 1]; ++r)
                for (unsigned int c = 0; c < m_w[l + 1]; ++c) {
                    // Where an odd side has no second child, the first is used twice, so dividing
                    // by 4 stays correct. With 19 columns, parent column 9 averages column 18 with
                    // itself.
                    const unsigned int r1 = 2 * r + 1 < m_h[l] ? 2 * r + 1 : 2 * r;
                    const unsigned int c1 = 2 * c + 1 < m_w[l] ? 2 * c + 1 : 2 * c;
                    const vec& a = m_net[l][2 * r * m_w[l] + 2 * c];
                    const vec& b = m_net[l][2 * r * m_w[l] + c1];
                    const vec& cc = m_net[l][r1 * m_w[l] + 2 * c];
                    const vec& d = m_net[l][r1 * m_w[l] + c1];
                    for (unsigned int k = 0; k < m_dims; ++k)
                        m_net[l + 1][r * m_w[l + 1] + c][k] = (a[k] + b[k] + cc[k] + d[k]) / 4.0f;
                }
    }

    std::vector<vec> m_items;
    unsigned int m_x, m_y;
    // Number of leading components that distance, smooth and average work on; run must set it
    // before each of those steps.
    unsigned int m_dims = 0;
    // Sides per level, index 0 being the full map; net, counts and capacities use the same level
    // index and store cells row by row.
    std::vector<unsigned int> m_w, m_h;
    std::vector<std::vector<vec>> m_net;
    std::vector<std::vector<unsigned int>> m_count, m_capacity;
    // Kept for level 0 alone, where smoothing takes place.
    std::vector<int> m_weight;
};

// More threads than the two of the smallest split, also on a small machine.
unsigned int allThreads()
{
    // hardware_concurrency may return 0 when the number is unknown; the lower bound covers that
    // too.
    return std::max(4u, std::thread::hardware_concurrency());
}

// threads 0: the map's own choice.
template <typename T>
std::vector<place> sortOnce(std::vector<T>& items, unsigned int x, unsigned int y, unsigned int threads = 0)
{
    // No abort flag and no callback, so the sort should run through. The places are written into
    // the caller's items, which therefore need rebuilding before a comparison run.
    hierarchicSom<float, T> som(&items, nullptr);
    som.setThreads(threads);
    EXPECT_TRUE(som.init(x, y));
    EXPECT_TRUE(som.sort());
    return placesOf(items);
}

// Mean Euclidean distance between the vectors of 4-neighbouring occupied places
// on the torus.
double meanNeighbourDistance(const std::vector<vec>& vectors, const std::vector<place>& places, unsigned int x,
                             unsigned int y)
{
    // Inverts the list into item by place, with -1 for an empty place. The places must be distinct
    // and on the map.
    std::vector<int> at(x * y, -1);
    for (std::size_t i = 0; i < places.size(); ++i)
        at[places[i].second * x + places[i].first] = int(i);
    double total = 0.0;
    long pairs = 0;
    for (unsigned int py = 0; py < y; ++py)
        for (unsigned int px = 0; px < x; ++px) {
            const int i = at[py * x + px];
            if (i < 0)
                continue;
            // Looking right and down only counts each neighbouring pair once, including those
            // across the wrapped edge. This needs sides of at least 3: on a side of 2 both
            // directions meet the same pair.
            const int right = at[py * x + (px + 1) % x];
            const int down = at[((py + 1) % y) * x + px];
            for (int j : {right, down}) {
                if (j < 0)
                    continue;
                double sum = 0.0;
                for (unsigned int k = 0; k < kDims; ++k)
                    sum += double(vectors[i][k] - vectors[j][k]) * (vectors[i][k] - vectors[j][k]);
                total += std::sqrt(sum);
                ++pairs;
            }
        }
    return pairs ? total / double(pairs) : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------

TEST(HierarchicSom, LevelCountFollowsTheNumberOfPlaces)
{
    struct caseRow {
        unsigned int x, y, levels;
    };
    // Most sizes sit on both sides of a border: 83 x 3 = 249 and 25 x 10 = 250, or 99 x 101 = 9999
    // and 100 x 100 = 10000.
    const caseRow cases[] = {
        {1, 1, 0},     {83, 3, 0},    {25, 10, 1},   {499, 1, 1},  {20, 25, 2},    {1249, 1, 2},
        {50, 25, 3},   {3499, 1, 3},  {70, 50, 4},   {99, 101, 4}, {100, 100, 5},  {24999, 1, 5},
        {125, 200, 6}, {300, 300, 6},
    };
    for (const caseRow& c : cases) {
        // One item is enough, because the level count follows from the places and not from the
        // items.
        std::vector<node> items(1);
        nodeSom som(&items, nullptr);
        ASSERT_TRUE(som.init(c.x, c.y)) << c.x << "x" << c.y;
        EXPECT_EQ(som.levels(), c.levels) << c.x << "x" << c.y << " = " << c.x * c.y << " places";
        EXPECT_EQ(som.mapPlacesX(), c.x);
        EXPECT_EQ(som.mapPlacesY(), c.y);
    }
}

TEST(HierarchicSom, RefusesMapsItCannotFillAndChangesNothing)
{
    std::vector<node> three = makeNodes(randomVectors(3, 1));
    // 77 marks the nodes as untouched; the check after the loop would show a place written by any
    // refused map.
    for (node& n : three)
        n.m_uMapXPos = n.m_uMapYPos = 77;
    std::vector<node> none;

    struct caseRow {
        const char* what;
        std::vector<node>* data;
        unsigned int x, y;
    };
    // Each row breaks one condition. In the last, 0x10000 * 0x10000 is 2^32, which wraps to 0 in
    // 32 bits.
    const caseRow cases[] = {
        {"no array", nullptr, 2, 2},
        {"an empty array", &none, 2, 2},
        {"zero columns", &three, 0, 5},
        {"zero rows", &three, 5, 0},
        {"fewer places than items", &three, 2, 1},
        {"places overflowing 32 bits", &three, 0x10000, 0x10000},
    };
    for (const caseRow& c : cases) {
        nodeSom som(c.data, nullptr);
        EXPECT_FALSE(som.init(c.x, c.y)) << c.what;
        EXPECT_FALSE(som.initialized()) << c.what;
        EXPECT_EQ(som.mapPlacesX(), 0u) << c.what;
        EXPECT_EQ(som.mapPlacesY(), 0u) << c.what;
        EXPECT_FALSE(som.sort()) << c.what;
    }
    for (const node& n : three)
        EXPECT_EQ(placeOf(n), place(77, 77));

    // A failed init also drops an earlier successful one.
    nodeSom som(&three, nullptr);
    ASSERT_TRUE(som.init(2, 2));
    // Three items do not fit on one place.
    EXPECT_FALSE(som.init(1, 1));
    EXPECT_FALSE(som.initialized());
}

TEST(HierarchicSom, RefusesNullRecords)
{
    std::vector<refPtr<sortImage>> records = makeRecords<sortImage>(randomVectors(3, 2));
    // Four records fit on the 3 x 3 map, so the null record is the sole reason to refuse.
    records.push_back(refPtr<sortImage>());
    sortSom som(&records, nullptr);
    EXPECT_FALSE(som.init(3, 3));
}

namespace {
// Borrows the item array and gathers one snapshot per progress call.
struct passLog {
    std::vector<node>* items;
    std::vector<std::vector<place>> passes;
};
void logPlaces(void* user)
{
    auto* log = static_cast<passLog*>(user);
    log->passes.push_back(placesOf(*log->items));
}
} // namespace

TEST(HierarchicSom, ThreeItemsOnTwoByTwoKeepDistinctPlacesInEveryPass)
{
    std::vector<node> items = makeNodes(randomVectors(3, 3));
    passLog log{&items, {}};
    nodeSom som(&items, nullptr);
    som.registerCallback(logPlaces, &log, 1);
    ASSERT_TRUE(som.init(2, 2));
    ASSERT_TRUE(som.sort());

    // With interval 1 there is one call for each of the 26 passes.
    ASSERT_EQ(log.passes.size(), 26u);
    EXPECT_EQ(log.passes[0], (std::vector<place>{{0, 0}, {1, 0}, {0, 1}})) << "pass 0 goes in array order";
    for (std::size_t pass = 0; pass < log.passes.size(); ++pass)
        EXPECT_TRUE(onePlacePerItem(log.passes[pass], 2, 2)) << "pass " << pass;
    EXPECT_EQ(log.passes.back(), placesOf(items));
}

TEST(HierarchicSom, SingleItemOnSinglePlace)
{
    std::vector<node> items = makeNodes(randomVectors(1, 4));
    // Starts away from (0, 0), so the expected place must have been written by the sort.
    items[0].m_uMapXPos = items[0].m_uMapYPos = 5;
    EXPECT_EQ(sortOnce(items, 1, 1), (std::vector<place>{{0, 0}}));
}

TEST(HierarchicSom, EveryItemGetsAPlaceOfItsOwn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<vec> identical(500, vec{});
    identical[0].fill(0.25f);
    std::fill(identical.begin(), identical.end(), identical[0]);
    std::vector<vec> hostile = randomVectors(300, 5);
    // Every third vector is unusable: even indices such as 0 and 6 become infinite, odd ones such
    // as 3 and 9 NaN. Comparisons with NaN are false, so a search may find no best place for them.
    for (std::size_t i = 0; i < hostile.size(); i += 3)
        hostile[i].fill(i % 2 ? nan : inf);
    // Finite, but its square overflows a float to infinity. Index 1 is not touched by the loop
    // above.
    hostile[1][0] = 3e38f;

    struct caseRow {
        const char* what;
        std::vector<vec> vectors;
        unsigned int x, y;
    };
    const caseRow cases[] = {
        {"random, small map without levels", randomVectors(200, 6), 15, 16},
        {"random, exactly full map", randomVectors(400, 7), 20, 20},
        {"random, odd sides with levels", randomVectors(1500, 8), 41, 43},
        {"identical vectors", identical, 23, 25},
        {"clustered with exact duplicates", clusteredVectors(1200, 4, 9), 40, 36},
        {"NaN, infinite and huge components", hostile, 19, 19},
        {"one column", randomVectors(300, 10), 1, 360},
        {"one row", randomVectors(300, 11), 360, 1},
    };
    for (const caseRow& c : cases) {
        std::vector<node> items = makeNodes(c.vectors);
        EXPECT_TRUE(onePlacePerItem(sortOnce(items, c.x, c.y), c.x, c.y)) << c.what;
    }
}

TEST(HierarchicSom, SameInputGivesTheSameMapForEveryItemType)
{
    const std::vector<vec> vectors = clusteredVectors(900, 6, 12);
    std::vector<node> first = makeNodes(vectors);
    std::vector<node> second = makeNodes(vectors);
    std::vector<refPtr<sortImage>> sortRecords = makeRecords<sortImage>(vectors);
    std::vector<refPtr<controllerImage>> controllerRecords = makeRecords<controllerImage>(vectors);

    // The second run on nodes shows that the sort is repeatable; the two record types show that
    // the way features are stored does not matter.
    const std::vector<place> expected = sortOnce(first, 33, 33);
    EXPECT_EQ(sortOnce(second, 33, 33), expected);
    EXPECT_EQ(sortOnce(sortRecords, 33, 33), expected);
    EXPECT_EQ(sortOnce(controllerRecords, 33, 33), expected);
}

TEST(HierarchicSom, AgreesWithThePlainReferencePlaceByPlace)
{
    std::vector<vec> identical(250, vec{});
    for (vec& v : identical)
        v.fill(0.5f);
    struct caseRow {
        const char* what;
        std::vector<vec> vectors;
        unsigned int x, y;
    };
    // The sizes pick the level count: 182 places give none, 361 one, 870 two, 306 one and 1500
    // three.
    const caseRow cases[] = {
        {"random, no levels", randomVectors(150, 13), 13, 14},
        {"random, one level, odd sides", randomVectors(300, 14), 19, 19},
        {"clustered, two levels", clusteredVectors(700, 5, 15), 29, 30},
        {"identical vectors: every distance ties", identical, 17, 18},
        {"clustered, three levels, tall map", clusteredVectors(450, 3, 16), 25, 60},
    };
    // Both search codes where the processor has the wide one; the portable one always;
    // on one thread and with searches ahead on several.
    const bool wideAvailable = nodeSom::useWideSearch(true);
    for (const caseRow& c : cases) {
        // Computed once per case, as the reference knows neither search code nor thread count.
        const std::vector<place> want = referenceSom(c.vectors, c.x, c.y).run();
        for (bool wide : {false, true}) {
            if (wide && !wideAvailable)
                continue;
            nodeSom::useWideSearch(wide);
            for (unsigned int threads : {1u, allThreads()}) {
                // Fresh items for each run, so places left by an earlier run cannot pass for a
                // result.
                std::vector<node> items = makeNodes(c.vectors);
                const std::vector<place> got = sortOnce(items, c.x, c.y, threads);
                ASSERT_EQ(got.size(), want.size());
                std::size_t differing = 0;
                for (std::size_t i = 0; i < got.size(); ++i)
                    differing += got[i] != want[i];
                EXPECT_EQ(differing, 0u) << c.what << (wide ? " (wide search, " : " (portable search, ") << threads
                                         << " threads)";
            }
        }
    }
    // The choice of search code is static and outlives this test, so the wide one is requested
    // again for the maps that follow.
    nodeSom::useWideSearch(true);
}

// Searches run ahead of the placing and are checked against the places taken in the
// meantime; maps where many searches meet the same places show when that check lets
// a stale choice through.
TEST(HierarchicSom, AnyNumberOfThreadsGivesTheOneThreadMap)
{
    std::vector<vec> identical(1100, vec{});
    for (vec& v : identical)
        v.fill(0.25f);
    std::vector<vec> hostile = clusteredVectors(1000, 6, 32);
    // Here a single component is NaN, at a position that moves with i; the next loop makes whole
    // vectors infinite and overwrites the NaN where both hit the same item.
    for (std::size_t i = 0; i < hostile.size(); i += 37)
        hostile[i][i % kDims] = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t i = 5; i < hostile.size(); i += 53)
        hostile[i].fill(std::numeric_limits<float>::infinity());
    struct caseRow {
        const char* what;
        std::vector<vec> vectors;
        unsigned int x, y;
    };
    // The maps are nearly full, for example 1450 items on 1500 places, so late searches compete
    // for the few places left.
    const caseRow cases[] = {
        {"clustered, four levels", clusteredVectors(3400, 12, 30), 60, 60},
        {"random, three levels, wide map, nearly full", randomVectors(1450, 31), 60, 25},
        {"identical vectors: every search wants the same places", identical, 35, 35},
        {"NaN and infinite components", hostile, 33, 33},
    };
    for (const caseRow& c : cases) {
        std::vector<node> items = makeNodes(c.vectors);
        const std::vector<place> want = sortOnce(items, c.x, c.y, 1);
        // The one-thread map is the yardstick, so it must be valid itself; otherwise equal but
        // wrong maps would pass.
        ASSERT_TRUE(onePlacePerItem(want, c.x, c.y)) << c.what;
        for (unsigned int threads : {2u, allThreads()}) {
            items = makeNodes(c.vectors);
            const std::vector<place> got = sortOnce(items, c.x, c.y, threads);
            std::size_t differing = 0;
            for (std::size_t i = 0; i < got.size(); ++i)
                differing += got[i] != want[i];
            EXPECT_EQ(differing, 0u) << c.what << ", " << threads << " threads";
        }
    }
}

TEST(HierarchicSom, ClustersEndUpInContiguousRegions)
{
    const unsigned int x = 40, y = 36;
    const std::vector<vec> vectors = clusteredVectors(1200, 4, 17);
    std::vector<node> items = makeNodes(vectors);
    const double sorted = meanNeighbourDistance(vectors, sortOnce(items, x, y), x, y);

    std::mt19937 rng(18);
    std::vector<place> cells;
    for (unsigned int py = 0; py < y; ++py)
        for (unsigned int px = 0; px < x; ++px)
            cells.push_back({px, py});
    double random = 0.0;
    for (int run = 0; run < 5; ++run) {
        std::shuffle(cells.begin(), cells.end(), rng);
        // The first 1200 of the 1440 shuffled cells give distinct random places with the same
        // number of gaps as the sorted map. Five layouts are averaged to steady the figure.
        random += meanNeighbourDistance(vectors, {cells.begin(), cells.begin() + vectors.size()}, x, y) / 5.0;
    }
    // With four clusters a random layout has about three foreign neighbours in four;
    // a sorted one only along the borders of four regions.
    EXPECT_LT(sorted, 0.25 * random) << "sorted " << sorted << " random " << random;
}

namespace {
// Records the places after every progress call and requests the abort in call
// number abortAtCall (1-based; 0: never).
struct abortProbe {
    abortFlag* abort;
    int abortAtCall;
    std::vector<node>* items;
    std::vector<std::vector<place>> calls;
};
// The snapshot is taken before the abort is requested, so the last entry holds the places of the
// pass that has just ended.
void probe(void* user)
{
    auto* p = static_cast<abortProbe*>(user);
    p->calls.push_back(placesOf(*p->items));
    if (int(p->calls.size()) == p->abortAtCall)
        p->abort->request();
}

// The layout pass 0 leaves, filled row by row: at width 5, item 7 is at (2, 1).
std::vector<place> arrayOrder(std::size_t count, unsigned int width)
{
    std::vector<place> out;
    for (unsigned int n = 0; n < count; ++n)
        out.push_back({n % width, n / width});
    return out;
}
} // namespace

TEST(HierarchicSom, ProgressRunsEveryIntervalthPass)
{
    // Passes 0..25; a call follows every pass whose index the interval divides.
    struct caseRow {
        unsigned int interval;
        std::size_t calls;
    };
    // Interval 5 calls after passes 0, 5, 10, 15, 20 and 25, hence 6. Interval 25 leaves 0 and 25,
    // and 30 leaves pass 0 alone. Interval 0 behaves like 1.
    const caseRow cases[] = {{5, 6}, {0, 26}, {1, 26}, {25, 2}, {30, 1}};
    for (const caseRow& c : cases) {
        std::vector<node> items = makeNodes(randomVectors(20, 19));
        abortFlag abort;
        abortProbe p{&abort, 0, &items, {}};
        nodeSom som(&items, &abort);
        som.registerCallback(probe, &p, c.interval);
        ASSERT_TRUE(som.init(5, 5));
        EXPECT_TRUE(som.sort());
        ASSERT_EQ(p.calls.size(), c.calls) << "interval " << c.interval;
        EXPECT_EQ(p.calls.front(), arrayOrder(items.size(), 5)) << "the first call follows the first pass";
        // With interval 30 the one call follows pass 0, so its snapshot is not the final map.
        if (c.interval != 30) {
            EXPECT_EQ(p.calls.back(), placesOf(items)) << "the last call follows the last pass";
        }
    }
}

TEST(HierarchicSom, AbortStopsAtTheStartOfTheNextPass)
{
    for (unsigned int threads : {1u, allThreads()}) {
        std::vector<node> items = makeNodes(randomVectors(600, 20));
        abortFlag abort;
        // With interval 1, call 4 follows pass 3.
        abortProbe p{&abort, 4, &items, {}};
        nodeSom som(&items, &abort);
        som.setThreads(threads);
        som.registerCallback(probe, &p, 1);
        ASSERT_TRUE(som.init(25, 25));
        EXPECT_FALSE(som.sort());
        EXPECT_EQ(p.calls.size(), 4u) << "passes 0 to 3 ran, " << threads << " threads";
        EXPECT_EQ(placesOf(items), p.calls.back()) << "the places of the last completed pass stay";
        EXPECT_TRUE(abort.requested()) << "the map reads the flag, its owner clears it";
    }
}

TEST(HierarchicSom, AbortBeforeSortAssignsNothing)
{
    std::vector<node> items = makeNodes(randomVectors(10, 21));
    // 9 is off a 4 x 4 map, so a place assigned by any pass would show.
    for (node& n : items)
        n.m_uMapXPos = n.m_uMapYPos = 9;
    abortFlag abort;
    abort.request();
    nodeSom som(&items, &abort);
    ASSERT_TRUE(som.init(4, 4));
    EXPECT_FALSE(som.sort());
    for (const node& n : items)
        EXPECT_EQ(placeOf(n), place(9, 9));
}

TEST(HierarchicSom, AbortFromAnotherThreadEndsTheSort)
{
    std::vector<node> items = makeNodes(randomVectors(300, 23));
    abortFlag abort;
    // running tells the other thread that the sort is under way; requested tells the callback that
    // the abort has been set.
    struct handshake {
        std::atomic<bool> running{false};
        std::atomic<bool> requested{false};
    } h;
    nodeSom som(&items, &abort);
    // The first progress call waits until the other thread has asked for the abort.
    som.registerCallback(
        [](void* user) {
            auto* q = static_cast<handshake*>(user);
            q->running = true;
            while (!q->requested)
                std::this_thread::yield();
        },
        &h, 100);
    ASSERT_TRUE(som.init(20, 20));
    std::thread other([&] {
        // Waiting here keeps the abort from arriving before the sort has begun, which would leave
        // no pass done.
        while (!h.running)
            std::this_thread::yield();
        // Must come before requested is set: the callback returns as soon as it sees that flag,
        // and the abort has to be visible at the next pass.
        abort.request();
        h.requested = true;
    });
    // A fatal assertion would return here and destroy a joinable thread, which ends the program;
    // EXPECT lets the join be reached.
    EXPECT_FALSE(som.sort());
    other.join();
    EXPECT_EQ(placesOf(items), arrayOrder(items.size(), 20)) << "only the first pass ran";
}
