/*
 * Exercises the sorter end to end: it computes a map size from the image count, dim factor and
 * aspect or canvas, gives each record a cell, and hands the layout to an attached guiController.
 * Most tests fill a set with randomImages, hand the sorter a pointer to it, sort directly (false)
 * or in the background (true), then read cells back from the same records. A progress callback
 * fires during a sort and once at its end, and the tests use it to count passes, inspect published
 * cells or time an abort. The later tests share the records between threads, where the mutex and
 * atomics fix what each side may see.
 */
#include "enginetesthelpers.h"

#include "lmguicontroller.h"
#include "lmguicontrollerimpl.h"
#include "lmsorter.h"
#include "maprefiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <utility>

using namespace lumetra;
using namespace enginetest;

namespace {

using cellList = std::vector<std::pair<unsigned int, unsigned int>>;

template <typename R>
cellList cellsOf(const refPtrArray<R>& set)
{
    // Cells come out in record order, so comparing two lists checks that record i got the same
    // cell in both sets, not merely that the same cells are occupied.
    cellList out;
    for (const auto& p : set)
        out.emplace_back(p->mapXPos(), p->mapYPos());
    return out;
}

// Every record on a cell of its own inside the map.
template <typename R>
void expectDistinctCells(const refPtrArray<R>& set, unsigned int px, unsigned int py)
{
    std::set<std::pair<unsigned int, unsigned int>> seen;
    for (const auto& p : set) {
        EXPECT_LT(p->mapXPos(), px);
        EXPECT_LT(p->mapYPos(), py);
        // insert returns false in second when the cell is already taken, which is how a duplicate
        // is caught. The bounds are strict since cells count from 0: on a 13 by 10 map the last
        // cell is 12,9.
        EXPECT_TRUE(seen.insert({p->mapXPos(), p->mapYPos()}).second)
            << "two records on " << p->mapXPos() << "," << p->mapYPos();
    }
}

void count(void* user)
{
    // The callback gets no other data than user, so whoever registers it must pass the address of
    // an int that outlives the registration. It counts both paint requests and progress calls.
    ++*static_cast<int*>(user);
}

// A sorter attached to a controller with a canvas, ready for setImages and sort. The controller
// holds the address of paints, so a rig must stay where it was built and not be copied or moved.
// Members are destroyed in reverse order, so s goes before the view it is attached to.
struct hostRig {
    guiController<controllerImage> view;
    sorter<controllerImage> s;
    int paints = 0;
    hostRig(int w, int h)
    {
        view.registerPaintRequestCallback(count, &paints);
        // Attaching comes before setCanvasSize so that the new size reaches the sorter and sets
        // its aspect ratio; a 800 by 400 rig starts with aspect 2.0.
        EXPECT_TRUE(s.attach(&view));
        view.reset(false);
        view.setCanvasSize(w, h, false);
    }
};

} // namespace

TEST(SorterMapSize, PlacesForTheImagesAndTheCanvas)
{
    // The expected map must hold n times dim places. For 10 images at 1.2 that is 12, and 4 by 4
    // covers it. For 10 images at 1.0 on 800x600, cells of 200 pixels give 4 by 3, while 201
    // pixels would give just 3 by 2.
    struct row {
        unsigned int n;
        int canvasW, canvasH; // 0: no controller
        double aspect, dim;
        unsigned int x, y;
    } const cases[] = {
        {10, 0, 0, 1.0, 1.2, 4, 4},
        {100, 0, 0, 4.0 / 3.0, 1.2, 13, 10},
        {100, 800, 600, 1.0, 1.2, 13, 10}, // cell sizes 63..61 give 108 places, 60 gives 130
        {10, 800, 600, 1.0, 1.0, 4, 3},
        {1, 0, 0, 1.0, 1.0, 1, 1},
        {3, 0, 0, 1.0, 2.0, 3, 3},
    };
    for (const row& r : cases) {
        images set = randomImages(r.n);
        guiController<controllerImage> view;
        int paints = 0;
        view.registerPaintRequestCallback(count, &paints);
        sorter<controllerImage> s;
        ASSERT_TRUE(s.setImages(&set));
        ASSERT_TRUE(s.setDimFactor(r.dim));
        ASSERT_TRUE(s.setAspectRatio(r.aspect));
        if (r.canvasW) {
            ASSERT_TRUE(s.attach(&view));
            // The canvas size replaces the aspect set above, so the 1.0 in the canvas rows does
            // not shape their maps.
            view.setCanvasSize(r.canvasW, r.canvasH, false);
        }
        // The setters and the canvas do not size the map; it stays 0 until a sort has run.
        EXPECT_EQ(s.mapPlacesX(), 0u);
        ASSERT_EQ(s.sort(false), sortResult::sorted) << r.n;
        EXPECT_EQ(s.mapPlacesX(), r.x) << r.n << " images on " << r.canvasW << "x" << r.canvasH;
        EXPECT_EQ(s.mapPlacesY(), r.y) << r.n << " images on " << r.canvasW << "x" << r.canvasH;
        expectDistinctCells(set, r.x, r.y);
        if (r.canvasW) {
            // The controller must hold the same map size as the sorter, or it would lay the cells
            // out on a different grid.
            EXPECT_EQ(view.impl()->m_uMapPlacesX, r.x);
            EXPECT_EQ(view.impl()->m_uMapPlacesY, r.y);
        }
    }
}

TEST(SorterMapSize, RefusedInputChangesNothing)
{
    sorter<controllerImage> s;
    EXPECT_EQ(s.sort(false), sortResult::failed) << "no array";
    EXPECT_FALSE(s.setImages(nullptr));
    EXPECT_EQ(s.numImages(), 0u);
    images empty;
    ASSERT_TRUE(s.setImages(&empty));
    EXPECT_EQ(s.sort(true), sortResult::failed) << "empty array";

    // Both ends of the range 1.0 to 2.0 are accepted, and 0.99 and 2.01 lie just outside. NAN
    // needs its own row because it compares false with both limits.
    struct {
        double f;
        bool ok;
    } const dims[] = {{0.99, false}, {2.01, false}, {NAN, false}, {1.0, true}, {2.0, true}};
    for (const auto& d : dims) {
        // Restoring 1.5 before each try shows whether a refused value leaked in: after a refusal
        // the getter must still give 1.5.
        ASSERT_TRUE(s.setDimFactor(1.5));
        EXPECT_EQ(s.setDimFactor(d.f), d.ok) << d.f;
        EXPECT_EQ(s.dimFactor(), d.ok ? d.f : 1.5) << d.f;
    }
    for (double a : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(s.setAspectRatio(a)) << a;
    EXPECT_EQ(s.aspectRatio(), 1.0);

    // Ten images want 12 places; a 3x3 canvas has only 9 pixels.
    images set = randomImages(10);
    // The marks 100 to 109 make a write by the failed sorts visible, in the direct run and in the
    // background one.
    for (unsigned int i = 0; i < set.size(); ++i)
        set[i]->m_uMapXPos = 100 + i;
    hostRig host(3, 3);
    host.s.setImages(&set);
    for (bool background : {false, true})
        EXPECT_EQ(host.s.sort(background), sortResult::failed);
    EXPECT_EQ(host.s.mapPlacesX(), 0u);
    for (unsigned int i = 0; i < set.size(); ++i)
        EXPECT_EQ(set[i]->m_uMapXPos, 100 + i);
}

TEST(SorterSort, DirectAndBackgroundGiveTheSameArrangement)
{
    // The same count and seed give two equal sets, so a difference in the cells can come only from
    // the way of sorting.
    images direct = randomImages(300, 7);
    images background = randomImages(300, 7);

    hostRig a(800, 600), b(800, 600);
    a.s.setImages(&direct);
    b.s.setImages(&background);
    ASSERT_EQ(a.s.sort(false), sortResult::sorted);
    ASSERT_EQ(b.s.sort(true), sortResult::sorted);
    EXPECT_EQ(cellsOf(direct), cellsOf(background));
    expectDistinctCells(background, b.s.mapPlacesX(), b.s.mapPlacesY());

    // The controller has laid the result out on its map.
    EXPECT_EQ(b.view.mode(), sorterMapMode);
    unsigned int shown = 0;
    // Adds 1 for a record that is visible and has a positive width, so the sum reaches 300 only if
    // the layout left none out.
    for (const auto& p : background)
        shown += p->visible() && p->m_iRight > p->m_iLeft;
    EXPECT_EQ(shown, background.size());
    EXPECT_EQ(a.paints + b.paints, 0) << "a sort without callback asks for no paint";

    // A sorter also works on plain sortImage records and with no controller attached.
    sorter<sortImage> plain;
    auto records = randomImages<sortImage>(50);
    plain.setImages(&records);
    EXPECT_EQ(plain.sort(true), sortResult::sorted);
    expectDistinctCells(records, plain.mapPlacesX(), plain.mapPlacesY());
}

// The refinement after the map is on by default and lowers the neighbour distance;
// both arrangements are whole.
TEST(SorterSort, RefinementLowersTheNeighbourDistance)
{
    auto distance = [](const images& set, unsigned int px, unsigned int py) {
        std::vector<const float*> features;
        std::vector<std::uint32_t> cells;
        for (const auto& p : set) {
            features.push_back(p->featureData());
            // Cells are numbered row by row: on a map 13 wide, column 2 of row 1 is 1 * 13 + 2 =
            // 15. The features are pointers into the records, so the set must stay alive during
            // the call.
            cells.push_back(p->mapYPos() * px + p->mapXPos());
        }
        return lumetra::mapRefiner::neighbourDistance(px, py, features, 99, cells);
    };
    // Points of a torus: vectors a map can lay out well, unlike uniform noise.
    auto torusImages = [] {
        images set = randomImages(400, 3);
        for (auto& p : set) {
            std::array<float, 99> v{};
            // Two of the random features become the angles u and w, read before setFeatureData
            // overwrites the record. Each angle is stored as cosine and sine, so values just below
            // and just above a full turn stay close.
            const float u = p->featureData()[0] * 6.2831853f, w = p->featureData()[1] * 6.2831853f;
            v[0] = std::cos(u);
            v[1] = std::sin(u);
            v[2] = std::cos(w);
            v[3] = std::sin(w);
            p->setFeatureData(2, v.data());
        }
        return set;
    };
    images plain = torusImages();
    images refined = torusImages();
    hostRig a(800, 600), b(800, 600);
    // Rig b keeps the default and only a switches refinement off. One sorts directly and the other
    // in the background, which is harmless here because both ways give the same arrangement.
    EXPECT_TRUE(b.s.refine());
    a.s.setRefine(false);
    a.s.setImages(&plain);
    b.s.setImages(&refined);
    ASSERT_EQ(a.s.sort(false), sortResult::sorted);
    ASSERT_EQ(b.s.sort(true), sortResult::sorted);
    expectDistinctCells(plain, a.s.mapPlacesX(), a.s.mapPlacesY());
    expectDistinctCells(refined, b.s.mapPlacesX(), b.s.mapPlacesY());
    // The refined map must be at least one percent better, so a tiny numerical difference does not
    // pass as an improvement.
    EXPECT_LT(distance(refined, b.s.mapPlacesX(), b.s.mapPlacesY()),
              0.99 * distance(plain, a.s.mapPlacesX(), a.s.mapPlacesY()));
}

// An arrangement made elsewhere (rows of copies) is laid out as it stands; a cell
// outside the map is refused.
TEST(SorterPlace, LaysOutTheCellsTheImagesCarry)
{
    images set = randomImages(5, 2);
    // Five images on a 3 by 2 map: the top row is full and the bottom row leaves its last cell,
    // 2,1, empty.
    const unsigned int cells[5][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}};
    for (std::size_t i = 0; i < set.size(); ++i) {
        set[i]->m_uMapXPos = cells[i][0];
        set[i]->m_uMapYPos = cells[i][1];
    }
    hostRig rig(600, 400);
    rig.s.setImages(&set);
    ASSERT_TRUE(rig.s.place(3, 2));
    EXPECT_EQ(rig.s.mapPlacesX(), 3u);
    EXPECT_EQ(rig.s.mapPlacesY(), 2u);
    EXPECT_EQ(rig.view.mode(), sorterMapMode);
    for (std::size_t i = 0; i < set.size(); ++i) {
        EXPECT_TRUE(set[i]->visible());
        EXPECT_EQ(set[i]->mapXPos(), cells[i][0]) << "not sorted";
    }
    // Adding 1 turns the strict comparison into right <= left for whole pixels, so neighbours may
    // touch but not overlap. Images 0 and 1 share a row; images 0 and 3 below share a column.
    EXPECT_LT(set[0]->m_iRight, set[1]->m_iLeft + 1) << "left to right";
    EXPECT_LT(set[0]->m_iBottom, set[3]->m_iTop + 1) << "top to bottom";
    // The third image sits in column 2, which a map two wide does not have. A map with a side of 0
    // is refused as well.
    EXPECT_FALSE(rig.s.place(2, 2));
    EXPECT_FALSE(rig.s.place(0, 5));
}

TEST(SorterSort, ProgressAndPublishing)
{
    // A sort makes 26 passes, numbered 0 to 25. Interval 13 therefore reports after passes 0 and
    // 13 and once at the end, which makes 3 calls.
    struct row {
        bool background, publish;
        unsigned int interval;
        int calls, paints;
    } const cases[] = {
        // Passes 0, 5, 10, 15, 20, 25 and once more at the end.
        {false, false, 5, 7, 0},
        {true, false, 5, 7, 0},
        // Publishing in a direct sort repaints at every progress call; in the
        // background it copies the cells back without painting.
        {false, true, 5, 7, 6},
        {true, true, 13, 3, 0},
        {false, true, 0, 0, 0}, // interval 0 switches the callback off
    };
    for (const row& r : cases) {
        images set = randomImages(60);
        hostRig host(400, 300);
        host.s.setImages(&set);
        int calls = 0;
        host.s.registerSortAdvancedCallback(count, &calls, r.interval, r.publish);
        ASSERT_EQ(host.s.sort(r.background), sortResult::sorted);
        EXPECT_EQ(calls, r.calls) << r.background << r.publish << r.interval;
        EXPECT_EQ(host.paints, r.paints) << r.background << r.publish << r.interval;
    }
}

TEST(SorterSort, BackgroundPublishingWritesTheRecordsUnderTheLock)
{
    images set = randomImages(80);
    hostRig host(400, 300);
    stdMutex m;
    host.s.setMutex(&m);
    host.s.setImages(&set);
    struct probe {
        stdMutex* m;
        images* set;
        int calls = 0;
        bool heldDuringCallback = false;
        std::set<std::pair<unsigned int, unsigned int>> firstPass;
    } p{&m, &set, 0, false, {}};
    host.s.registerSortAdvancedCallback(
        [](void* user) {
            auto* q = static_cast<probe*>(user);
            // The flag latches: one callback that finds the mutex held is enough to fail the
            // check. Publishing must release the lock before calling back, or a callback that
            // locks it would deadlock.
            q->heldDuringCallback |= q->m->held.load();
            // The cells are gathered in the first call alone, so later passes cannot fill up the
            // set. Its size reaches 80 only if no two records shared a cell at that moment.
            if (q->calls++ == 0)
                for (const auto& r : *q->set)
                    q->firstPass.insert({r->mapXPos(), r->mapYPos()});
        },
        &p, 1, true);
    ASSERT_EQ(host.s.sort(true), sortResult::sorted);
    // More than 26 means at least one lock per pass on average, plus one more.
    EXPECT_GT(m.locks, 26) << "auto-mutex switched the mutex on for the background sort";
    EXPECT_FALSE(p.heldDuringCallback);
    // After pass 0 the records already carried their first, distinct cells.
    EXPECT_EQ(p.firstPass.size(), set.size());

    const int locks = m.locks;
    ASSERT_EQ(host.s.sort(false), sortResult::sorted);
    EXPECT_EQ(m.locks, locks) << "a direct sort with auto-mutex runs unlocked";
}

TEST(SorterAbort, FromAnotherThreadDuringASort)
{
    // The direct sort runs with the mutex switched off, the background sort with it
    // on; the request must reach both.
    for (bool background : {true, false}) {
        SCOPED_TRACE(background ? "background" : "direct");
        images set = randomImages(200);
        for (unsigned int i = 0; i < set.size(); ++i) {
            // Each record gets its own x and a common y, a pattern that a finished or partial
            // write would disturb.
            set[i]->m_uMapXPos = i;
            set[i]->m_uMapYPos = 77;
        }
        sorter<controllerImage> s;
        stdMutex m;
        s.setMutex(&m);
        s.setImages(&set);
        // Pins the abort inside a running sort. The callback reports that a pass is done and then
        // holds the sort until aborted is set, which happens after abort() has returned. Without
        // the wait the request could come before the start, where it is forgotten, or after the
        // end.
        struct handshake {
            std::atomic<bool> running{false};
            std::atomic<bool> aborted{false};
        } h;
        s.registerSortAdvancedCallback(
            [](void* user) {
                auto* q = static_cast<handshake*>(user);
                q->running = true;
                while (!q->aborted)
                    std::this_thread::yield();
            },
            &h, 1, false);

        sortResult result = sortResult::sorted;
        std::thread worker([&] { result = s.sort(background); });
        while (!h.running)
            std::this_thread::yield();
        s.abort();
        // Stays true for the rest of the sort, so later callbacks would pass straight through
        // instead of blocking the join.
        h.aborted = true;
        worker.join();

        // result is a plain variable written by the worker; reading it is sound only after the
        // join.
        EXPECT_EQ(result, sortResult::failed);
        if (background) {
            for (unsigned int i = 0; i < set.size(); ++i) {
                ASSERT_EQ(set[i]->m_uMapXPos, i) << "background sort wrote the records";
                ASSERT_EQ(set[i]->m_uMapYPos, 77u);
            }
        }
    }
}

TEST(SorterAbort, DuringTheLastPassStillSorts)
{
    images set = randomImages(40);
    sorter<controllerImage> s;
    s.setImages(&set);
    struct ctx {
        sorter<controllerImage>* s;
        int calls = 0;
    } c{&s};
    // Interval 1: calls 1..26 follow passes 0..25; abort in the call after pass 25.
    s.registerSortAdvancedCallback(
        [](void* user) {
            auto* q = static_cast<ctx*>(user);
            // The equality lets calls double as a switch: starting from 100 it never matches
            // again, and starting from 20 it matches on the sixth call, after pass 5.
            if (++q->calls == 26)
                q->s->abort();
        },
        &c, 1, false);
    // No pass was left to skip, so the arrangement is complete; the separate result tells the
    // caller that an abort had been requested.
    EXPECT_EQ(s.sort(false), sortResult::sortedDespiteAbort);
    expectDistinctCells(set, s.mapPlacesX(), s.mapPlacesY());
    c.calls = 100; // no more aborts
    EXPECT_EQ(s.sort(false), sortResult::sorted) << "the flag was cleared";

    // An abort before the sort is forgotten when it starts.
    s.abort();
    EXPECT_EQ(s.sort(true), sortResult::sorted);

    // An abort during an earlier pass ends the direct sort with 0.
    c.calls = 20;
    // Counting on from 20, the abort comes after pass 5 with twenty passes still to run.
    EXPECT_EQ(s.sort(false), sortResult::failed);
}

TEST(SorterAttach, TheControllerFollowsTheSorter)
{
    hostRig host(800, 400);
    EXPECT_DOUBLE_EQ(host.s.aspectRatio(), 2.0) << "a new canvas size sets the aspect";
    host.view.setCanvasSize(300, 600, false);
    EXPECT_DOUBLE_EQ(host.s.aspectRatio(), 0.5);
    // The refused null leaves the existing attachment in place: the steps below still reach the
    // sorter through the same controller.
    EXPECT_FALSE(host.s.attach(nullptr));

    EXPECT_TRUE(host.view.setMode(sorterListMode, true)) << "the sorter modes are open";
    // The controller reads whatever array the sorter holds now.
    images later = randomImages(5);
    host.s.setImages(&later);
    // Lays out records that were never sorted, straight from the array set after the controller
    // was attached.
    host.view.calculate(true);
    for (const auto& p : later)
        EXPECT_GT(p->m_iRight, p->m_iLeft);

    // A sort after a resize resets the pan and switches back to the map.
    host.view.impl()->m_MapPan.xm = 3.0;
    ASSERT_EQ(host.s.sort(false), sortResult::sorted);
    EXPECT_EQ(host.view.mode(), sorterMapMode);
    EXPECT_EQ(host.view.impl()->m_MapPan.xm, 0.0);
}

// The worker sorts in the background while the GUI thread paints from the records
// under the shared lock: every look must see one complete arrangement.
TEST(SorterConcurrency, PaintingDuringABackgroundSortSeesWholeArrangements)
{
    images set = randomImages(400, 3);
    // A look may come before the first publish, and records sharing a cell then would be counted
    // as torn.
    for (unsigned int i = 0; i < set.size(); ++i)
        set[i]->m_uMapXPos = i; // distinct before the sort too
    guiController<controllerImage> view;
    view.registerPaintRequestCallback([](void*) {}, nullptr);
    view.reset(false);
    view.setCanvasSize(800, 600, false);
    sorter<controllerImage> s;
    stdMutex m;
    s.setMutex(&m);
    // With auto-mutex the sort chooses whether locking is on. Switching it on by hand keeps
    // s.lock() effective for looks before the worker starts and after it has finished.
    s.enableAutoMutex(false);
    s.enableMutex();
    ASSERT_TRUE(s.attach(&view));
    s.setImages(&set);
    std::atomic<int> passes{0};
    s.registerSortAdvancedCallback([](void* u) { ++*static_cast<std::atomic<int>*>(u); }, &passes, 1, true);

    std::atomic<bool> done{false};
    sortResult result = sortResult::failed;
    std::thread worker([&] {
        result = s.sort(true);
        // Set after result, as the last act of the worker, so a painter that sees it knows that
        // sort has returned.
        done = true;
    });
    unsigned int looks = 0, torn = 0, hits = 0;
    // The last look starts after the sort has ended: a painter that lost its core for
    // the whole sort (a loaded machine) still looks at a published arrangement.
    for (bool ended = false; !ended || looks < 5;) {
        // done is read before the look, not after it. If it is true, the whole look happens after
        // the sort; reading it afterwards could end the loop on a look taken during the sort.
        ended = done;
        s.lock();
        std::set<std::pair<unsigned int, unsigned int>> cells;
        for (const auto& p : set)
            cells.insert({p->mapXPos(), p->mapYPos()});
        // Adds 1 for a look in which fewer distinct cells than images were found, the sign of a
        // half-copied arrangement.
        torn += cells.size() != set.size();
        // Probes 20 points, x from 5 to 765, along the middle row of the canvas. The lookup uses
        // the layout, so it runs under the same lock as the cell check.
        for (int x = 5; x < 800; x += 40)
            hits += static_cast<bool>(view.getImageAt(x, 300));
        s.unlock();
        ++looks;
    }
    worker.join();
    EXPECT_EQ(result, sortResult::sorted);
    // One call for each of the 26 passes and one at the end.
    EXPECT_EQ(passes.load(), 27);
    EXPECT_EQ(torn, 0u) << "of " << looks << " looks";
    EXPECT_GT(hits, 0u);
    expectDistinctCells(set, s.mapPlacesX(), s.mapPlacesY());
}
