/*
 * Checks how the dynamic and the batch searcher measure, rank and publish images, mostly with
 * distances that can be worked out by hand. Candidates differ from an all-zero target in one
 * component, so offering the value v should yield the key v*v, and the tests compare the ordered
 * keys or record pointers with the expected lists. The dynamic searcher takes one image at a time
 * into a bounded result map, while the batch searcher runs over a whole image array per call. Both
 * need targets and a result size first, and both lay out an attached controller and report through
 * an interval callback. The threaded test drives these paths through one shared mutex.
 */
#include "enginetesthelpers.h"

#include "lmguicontroller.h"
#include "lmguicontrollerimpl.h"
#include "lmsearcher.h"
#include "lmsearcherimpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>
#include <vector>

using namespace lumetra;
using namespace enginetest;

namespace {

using base = searchBase<controllerImage>;
// The largest finite float. The tests expect it as the distance when there are no targets and when
// features are not finite, so any real result ranks ahead of it.
constexpr float maxDistance = 3.4028235e38f;

// With the all-zero target, an image whose component 0 is v lies at distance v*v.
refPtr<controllerImage> at(float v)
{
    return makeImage(64, 48, 0.0f, 0, v);
}

// Reads the keys in map order without sorting them, so a comparison with a literal list checks the
// ranking as well as the values.
std::vector<float> distancesOf(resultMap<controllerImage>& results)
{
    std::vector<float> out;
    for (const auto& e : results)
        out.push_back(e.first);
    return out;
}

// The user pointer must point to an int. The increment is not atomic, so the test with several
// threads uses its own callbacks on std::atomic counters.
void count(void* user)
{
    ++*static_cast<int*>(user);
}

// A dynamic searcher that is ready to accept offers: result size set, one all-zero target, and a
// callback at interval 1. The callback keeps the address of calls, so a rig must stay where it was
// built.
struct dynamicRig {
    dynamicSearcher<controllerImage> s;
    int calls = 0;
    explicit dynamicRig(unsigned int size)
    {
        EXPECT_TRUE(s.setResultSize(size));
        EXPECT_TRUE(s.addTarget(*makeImage()));
        s.registerSearchAdvancedCallback(count, &calls, 1, false);
    }
    // Every offer must return true, even one that is too far away to be kept: true means the offer
    // was valid, not that it was stored. An empty list offers nothing and just reads the current
    // distances.
    std::vector<float> offer(std::initializer_list<float> values)
    {
        for (float v : values)
            EXPECT_TRUE(s.dynamicSearch(at(v)));
        return distancesOf(*s.dynamicSearchResults());
    }
};

} // namespace

// The rows probe both sides of each boundary: components up to 17 count as layout, 18 to 23 as
// edges and 24 to 98 as histogram. Terms are squared, but colour targets use the fourth power, so
// 0.5 gives 0.0625. All differences are exact in binary, which allows EXPECT_EQ on floats.
TEST(SearchDistance, ComponentsAndTermsPerTargetType)
{
    struct row {
        const char* what;
        target_type type;
        int component;
        float difference;
        float expected;
    } const cases[] = {
        {"sample, layout", sampleTarget, 3, 2.0f, 4.0f},
        {"sample, edges", sampleTarget, 20, 2.0f, 4.0f},
        {"sample, histogram", sampleTarget, 98, 0.5f, 0.25f},
        {"sketch skips the edges", sketchTarget, 18, 2.0f, 0.0f},
        {"sketch skips the edges", sketchTarget, 23, 2.0f, 0.0f},
        {"sketch, layout", sketchTarget, 17, 2.0f, 4.0f},
        {"sketch, histogram", sketchTarget, 24, 3.0f, 9.0f},
        {"colour, fourth power", colorTarget, 40, 0.5f, 0.0625f},
        {"colour skips the layout", colorTarget, 0, 5.0f, 0.0f},
        {"colour skips the edges", colorTarget, 23, 5.0f, 0.0f},
        {"other types compare like samples", static_cast<target_type>(7), 20, 2.0f, 4.0f},
    };
    // Target and candidate share the fill value 1, so the single changed component is the only one
    // that can contribute to the distance.
    refPtr<controllerImage> target = makeImage(64, 48, 1.0f);
    for (const row& r : cases) {
        refPtr<controllerImage> candidate = makeImage(64, 48, 1.0f, r.component, 1.0f + r.difference);
        EXPECT_EQ(base::distance(target.get(), candidate.get(), r.type), r.expected) << r.what;
        EXPECT_EQ(base::distance(candidate.get(), candidate.get(), r.type), 0.0f) << "same record, " << r.what;
    }
}

TEST(SearchDistance, SummedInSinglePrecisionInComponentOrder)
{
    // 1e8 plus 98 terms of 0.25: in float each small term vanishes against the big
    // one when it comes first, and they add up to 24.5 when they come first.
    std::array<float, 99> a{}, b{}, c{};
    b.fill(0.5f);
    c.fill(0.5f);
    // 1e4 squared is 1e8, where neighbouring floats are 8 apart, so adding 0.25 leaves the sum as
    // it was. With the big term last, the small ones have already reached 24.5 and move the result
    // to the float 24 above 1e8.
    b[0] = 1e4f;
    c[98] = 1e4f;
    controllerImage A, bigFirst, bigLast;
    A.setFeatureData(2, a.data());
    bigFirst.setFeatureData(2, b.data());
    bigLast.setFeatureData(2, c.data());
    EXPECT_EQ(base::distance(&A, &bigFirst, sampleTarget), 1e8f);
    float smallFirst = 0.0f;
    for (int i = 0; i < 98; ++i)
        smallFirst += 0.25f;
    EXPECT_EQ(base::distance(&A, &bigLast, sampleTarget), smallFirst + 1e8f);
    // Guards the test data: if both orders gave the same sum, the two checks above could not tell
    // them apart.
    EXPECT_NE(smallFirst + 1e8f, 1e8f);
}

TEST(SearchDistance, NearestTargetAndTargetCopies)
{
    dynamicSearcherImpl<controllerImage> s;
    EXPECT_EQ(s.minDistToTargets(*at(1.0f), sampleTarget), maxDistance);

    // A default-constructed record has no feature data, so it must be refused as a target and the
    // count must stay at 0.
    controllerImage invalid;
    EXPECT_FALSE(s.addTarget(invalid));
    EXPECT_EQ(s.numTargets(), 0u);

    refPtr<controllerImage> t1 = at(10.0f), t2 = at(3.0f);
    ASSERT_TRUE(s.addTarget(*t1));
    ASSERT_TRUE(s.addTarget(*t2));
    // From 4, the target at 10 is 36 away and the target at 3 is 1 away. The nearer one was added
    // second, so taking just the first target would fail here.
    EXPECT_EQ(s.minDistToTargets(*at(4.0f), sampleTarget), 1.0f) << "the nearest target counts";
    EXPECT_EQ(s.minDistToTargets(*t2, sampleTarget), 0.0f) << "a copy of the record itself";

    // The searcher holds copies: changing the caller's record changes nothing.
    std::array<float, 99> far{};
    far.fill(100.0f);
    t2->setFeatureData(2, far.data());
    EXPECT_EQ(s.minDistToTargets(*at(4.0f), sampleTarget), 1.0f);
    s.clearTargets();
    EXPECT_EQ(s.numTargets(), 0u);
}

TEST(SearchDistanceDeathTest, CandidateWithoutFeaturesIsAProgrammingError)
{
    controllerImage target, candidate;
    // Neither record has features, but the expected message names b, the second argument, which is
    // the candidate. The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(base::distance(&target, &candidate, sampleTarget), "b->featureDataValid\\(\\)");
}

TEST(DynamicSearcher, KeepsTheBestInOrder)
{
    dynamicRig r(3);
    // With three places the kept keys go 25; 1, 25; 1, 9, 25; then 16 pushes out 25, and 4 pushes
    // out 16, leaving 1, 4, 9.
    EXPECT_EQ(r.offer({5, 1, 3, 4, 2}), (std::vector<float>{1, 4, 9}));
    EXPECT_EQ(r.calls, 5) << "every offer was better than the worst kept";

    // An offer at exactly the worst distance is rejected without counting.
    EXPECT_EQ(r.offer({3, 6}), (std::vector<float>{1, 4, 9}));
    EXPECT_EQ(r.calls, 5);

    // The same image twice is kept twice.
    refPtr<controllerImage> twice = at(0.5f);
    r.s.dynamicSearch(twice);
    r.s.dynamicSearch(twice);
    EXPECT_EQ(r.offer({}), (std::vector<float>{0.25f, 0.25f, 1}));
    // One reference is the local variable and two belong to the two records in the results.
    EXPECT_EQ(twice.useCount(), 3u);
}

TEST(DynamicSearcher, EqualDistancesKeepArrivalOrder)
{
    dynamicRig r(3);
    refPtr<controllerImage> a = at(1), b = at(2), c = at(2);
    r.s.dynamicSearch(a);
    r.s.dynamicSearch(b);
    r.s.dynamicSearch(c);
    r.s.dynamicSearch(at(1.5f)); // trims the later of the two equal ones
    // Raw pointers keep this list from adding references, which would upset the use count checked
    // below.
    std::vector<controllerImage*> order;
    for (const auto& e : *r.s.dynamicSearchResults())
        order.push_back(e.second.get());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], a.get());
    EXPECT_EQ(order[2], b.get());
    EXPECT_EQ(c.useCount(), 1u) << "the trimmed result is released";
}

TEST(DynamicSearcher, ResizingAndClearing)
{
    dynamicRig r(3);
    r.offer({1, 2, 3});
    EXPECT_FALSE(r.s.setResultSize(0));
    EXPECT_EQ(r.s.resultSize(), 3u);
    // The map still holds 1, 4, 9 after the size drops to 2. The next accepted offer, 0.25, makes
    // four entries, so trimming has to remove two at once and not just one.
    ASSERT_TRUE(r.s.setResultSize(2));
    EXPECT_EQ(r.offer({}).size(), 3u) << "lowering the size trims nothing yet";
    EXPECT_EQ(r.offer({0.5f}), (std::vector<float>{0.25f, 1})) << "the next accepted offer trims";

    r.s.clearResults();
    EXPECT_TRUE(r.s.dynamicSearchResults()->empty());
    EXPECT_EQ(r.offer({9, 8}), (std::vector<float>{64, 81})) << "refilled from scratch";
}

TEST(DynamicSearcher, RefusedOffers)
{
    dynamicSearcher<controllerImage> s;
    EXPECT_FALSE(s.dynamicSearch(at(1))) << "no targets, no size";
    s.addTarget(*makeImage());
    EXPECT_FALSE(s.dynamicSearch(at(1))) << "no result size yet";
    s.setResultSize(4);
    // Invalid images are tried only once targets and size are both set, so the refusal can come
    // from nothing but the image itself.
    refPtr<controllerImage> noFeatures(new controllerImage);
    EXPECT_FALSE(s.dynamicSearch(noFeatures));
    EXPECT_FALSE(s.dynamicSearch(refPtr<controllerImage>()));
    EXPECT_TRUE(s.dynamicSearchResults()->empty());
    s.clearTargets();
    EXPECT_FALSE(s.dynamicSearch(at(1)));

    // The target type decides the ranking: differences outside the histogram do
    // not count for colour targets.
    s.addTarget(*makeImage());
    s.setTargetType(colorTarget);
    EXPECT_EQ(s.targetType(), colorTarget);
    // The image differs from the target in component 0 only, which colour targets skip, so its
    // distance is 0 instead of 25. The result size of 4 set earlier still applies.
    EXPECT_TRUE(s.dynamicSearch(at(5)));
    EXPECT_EQ(s.dynamicSearchResults()->begin()->first, 0.0f);
}

TEST(DynamicSearcher, UpdatesTheControllerAndCallsBackAfterTheLock)
{
    guiController<controllerImage> view;
    int paints = 0;
    view.registerPaintRequestCallback(count, &paints);
    view.setCanvasSize(800, 600, false);
    dynamicSearcher<controllerImage> s;
    stdMutex m;
    ASSERT_TRUE(s.setMutex(&m));
    ASSERT_TRUE(s.enableMutex());
    ASSERT_TRUE(s.attach(&view));
    // The dynamic result modes need an attached dynamic searcher, so attach has to come before
    // setMode.
    ASSERT_TRUE(view.setMode(dynamicResultListMode, false));
    s.setResultSize(10);
    s.addTarget(*makeImage());
    struct probe {
        stdMutex* m;
        bool held = false;
        int calls = 0;
    } p{&m};
    s.registerSearchAdvancedCallback(
        [](void* user) {
            auto* q = static_cast<probe*>(user);
            // Collected with |= so that a single call made while the lock is held stays on record.
            q->held |= q->m->held.load();
            ++q->calls;
        },
        &p, 2, true);
    refPtr<controllerImage> first = at(2), second = at(1);
    // Clears the visible flag. Only a layout sets it again, so finding it set after the offer
    // proves that the offer laid out the view.
    first->m_uFlags &= controllerImage::m_VisibleMask;
    s.dynamicSearch(first);
    EXPECT_TRUE(first->visible());
    EXPECT_EQ(p.calls, 0) << "interval 2";
    s.dynamicSearch(second);
    EXPECT_EQ(p.calls, 1);
    EXPECT_FALSE(p.held);
    EXPECT_EQ(paints, 0);
    // Best first: the second offer now has the first cell.
    EXPECT_LT(second->m_iLeft, first->m_iLeft);
    EXPECT_GE(m.locks, 4) << "two insertions and two layouts";
    s.resetCallbackCounter();
    // One offer after the reset is short of the interval of 2, so no further call may come.
    s.dynamicSearch(at(0.5f));
    EXPECT_EQ(p.calls, 1) << "the counter restarted";
}

// Several threads offer while another lays out and hit-tests, all through one real
// mutex, as the worker, the download threads and the GUI thread do.
TEST(DynamicSearcherConcurrency, OffersFromManyThreadsWhileTheViewReads)
{
    constexpr unsigned int threads = 4, perThread = 1500, keep = 40;
    guiController<controllerImage> view;
    std::atomic<int> paints{0};
    view.registerPaintRequestCallback([](void* u) { ++*static_cast<std::atomic<int>*>(u); }, &paints);
    view.setCanvasSize(800, 600, false);
    dynamicSearcher<controllerImage> s;
    stdMutex m;
    s.setMutex(&m);
    s.enableMutex();
    s.attach(&view);
    view.setMode(dynamicResultPyramidMode, false);
    s.setResultSize(keep);
    refPtr<controllerImage> target = makeImage(64, 48, 0.5f);
    s.addTarget(*target);
    std::atomic<int> callbacks{0};
    s.registerSearchAdvancedCallback([](void* u) { ++*static_cast<std::atomic<int>*>(u); }, &callbacks, 1, false);

    // Made up front and dropped after the join: refPtr counters are not atomic, so
    // the offering threads must not release references the view may be copying.
    std::vector<images> sets;
    std::vector<float> all;
    for (unsigned int t = 0; t < threads; ++t) {
        sets.push_back(randomImages(perThread, 100 + t));
        // Distances are computed before any thread starts and with the searcher's own function, so
        // the sorted list is an exact reference for the final results.
        for (const auto& p : sets.back())
            all.push_back(base::distance(target.get(), p.get(), sampleTarget));
    }
    std::sort(all.begin(), all.end());

    std::atomic<unsigned int> running{threads};
    std::vector<std::thread> offering;
    // t is captured by value because the loop changes it while the threads are already running;
    // everything else is shared by reference.
    for (unsigned int t = 0; t < threads; ++t)
        offering.emplace_back([&, t] {
            for (const auto& p : sets[t])
                s.dynamicSearch(p);
            --running;
        });
    // Plain integers are enough: only the reader thread writes them, and hits is read after that
    // thread has been joined.
    unsigned int hits = 0, rounds = 0;
    std::thread reader([&] {
        // The last round starts after every offer has been made: a reader that lost its
        // core while the offers ran still hit-tests a full set of results.
        for (bool ended = false; !ended || rounds < 10;) {
            // Read at the start of the round, not at its end. Otherwise the offers could finish in
            // mid-round and the loop would stop without a full round on the final results.
            ended = running == 0;
            ++rounds;
            view.setMode(rounds % 2 ? dynamicResultListMode : dynamicResultPyramidMode, rounds % 3 == 0);
            // Held across the hit tests because each hit copies a refPtr, whose counter is not
            // atomic. hit goes out of scope inside the loop, so its reference is also dropped
            // before unlock.
            s.lock();
            for (int x = 10; x < 800; x += 97) {
                refPtr<controllerImage> hit = view.getImageAt(x, 100);
                if (hit) {
                    ++hits;
                    EXPECT_TRUE(hit->visible());
                    EXPECT_LE(hit->m_iLeft, x);
                    EXPECT_GE(hit->m_iRight, x);
                }
            }
            // Inserting and trimming must happen under one lock, or a reader could see 41 results
            // here.
            EXPECT_LE(s.dynamicSearchResults()->size(), keep);
            s.unlock();
        }
    });
    for (auto& t : offering)
        t.join();
    reader.join();

    EXPECT_GT(hits, 0u);
    // The first 40 offers to arrive find free places and are accepted whatever their distance, so
    // at interval 1 there are at least that many calls.
    EXPECT_GE(callbacks.load(), static_cast<int>(keep));
    std::vector<float> got = distancesOf(*s.dynamicSearchResults());
    EXPECT_EQ(got, std::vector<float>(all.begin(), all.begin() + keep)) << "the best of every offer";
    // The last round may have left either mode active, so the checks below use only bounds that
    // hold for the list and the pyramid alike.
    view.calculate(true);
    for (const auto& e : *s.dynamicSearchResults()) {
        EXPECT_TRUE(e.second->visible());
        EXPECT_GE(e.second->m_iLeft, 0);
        EXPECT_LE(e.second->m_iBottom, 600);
    }
}

TEST(BatchSearcher, KeepsTheBestNInOrder)
{
    struct row {
        unsigned int n;
        std::vector<float> values;
        std::vector<unsigned int> expected; // indices into values
        int callbacks;                       // interval 1: accepted images + the final call
    } const cases[] = {
        {2, {3, 1, 2}, {1, 2}, 4},
        {2, {1, 2, 2}, {0, 1}, 3}, // the third equals the worst of a full list
        {5, {3, 1, 2}, {1, 2, 0}, 4},
    };
    for (const row& r : cases) {
        images set;
        for (float v : r.values)
            set.push_back(at(v));
        searcher<controllerImage> s;
        s.setImages(&set);
        // The target is all zero, so the values 3, 1, 2 become 9, 1, 4. For n = 2 the image at 4
        // still beats 9 and is accepted, which makes three acceptances and the final call: 4.
        s.addTarget(*makeImage());
        int calls = 0;
        s.registerSearchAdvancedCallback(count, &calls, 1, false);
        ASSERT_TRUE(s.search(r.n, false, sampleTarget));
        // Comparing pointers, not distances, shows which of two equally distant images was kept.
        std::vector<controllerImage*> got, want;
        for (const auto& p : *s.results())
            got.push_back(p.get());
        for (unsigned int i : r.expected)
            want.push_back(set[i].get());
        EXPECT_EQ(got, want) << "n=" << r.n;
        EXPECT_EQ(calls, r.callbacks) << "n=" << r.n;
    }
}

TEST(BatchSearcher, RefusedSearchesLeaveNoResults)
{
    images set{at(1), at(2)};
    searcher<controllerImage> s;
    s.setImages(&set);
    s.addTarget(*makeImage());
    ASSERT_TRUE(s.search(5, false, sampleTarget));
    ASSERT_EQ(s.results()->size(), 2u);
    EXPECT_FALSE(s.search(0, false, sampleTarget));
    EXPECT_TRUE(s.results()->empty());
    // Fills the results again, so that finding them empty after the next refusal shows that the
    // refusal cleared them.
    s.search(5, false, sampleTarget);
    s.clearTargets();
    EXPECT_FALSE(s.search(5, false, sampleTarget));
    EXPECT_TRUE(s.results()->empty());
    images empty;
    s.addTarget(*makeImage());
    s.setImages(&empty);
    EXPECT_FALSE(s.search(5, false, sampleTarget));
    s.setImages(nullptr);
    EXPECT_FALSE(s.search(5, false, sampleTarget));
}

TEST(BatchSearcher, PublishesIntermediateResultsUnderTheLock)
{
    images set;
    for (float v : {7, 6, 5, 4, 3, 2, 1})
        set.push_back(at(v)); // every image is better than all before it
    guiController<controllerImage> view;
    int paints = 0;
    view.registerPaintRequestCallback(count, &paints);
    view.setCanvasSize(800, 600, false);
    searcher<controllerImage> s;
    stdMutex m;
    // The mutex is set but enableMutex is not called: the search itself decides whether to lock,
    // depending on the background argument.
    s.setMutex(&m);
    ASSERT_TRUE(s.attach(&view));
    s.setImages(&set);
    s.addTarget(*makeImage());
    struct probe {
        searcher<controllerImage>* s;
        std::vector<std::size_t> seen;
    } p{&s, {}};
    s.registerSearchAdvancedCallback([](void* u) {
        auto* q = static_cast<probe*>(u);
        q->seen.push_back(q->s->results()->size());
    }, &p, 3, true);

    ASSERT_TRUE(s.search(10, true, sampleTarget));
    EXPECT_EQ(p.seen, (std::vector<std::size_t>{3, 6, 7})) << "after the 3rd and 6th, then at the end";
    EXPECT_GT(m.locks, 0) << "a publishing background search locks";
    // The test never calls setMode, so the switch to the result list comes from the search.
    EXPECT_EQ(view.mode(), searchResultListMode);
    EXPECT_EQ(paints, 0);
    // Best first: the last image has the first cell.
    EXPECT_LT(set[6]->m_iLeft, set[0]->m_iLeft);

    // Without background the auto-mutex leaves the lock off.
    const int locks = m.locks;
    p.seen.clear();
    ASSERT_TRUE(s.search(2, false, sampleTarget));
    EXPECT_EQ(m.locks, locks);
    // Every image beats the worst kept one, so all seven are accepted and the interval of 3 is met
    // twice, but the list never holds more than 2.
    EXPECT_EQ(p.seen, (std::vector<std::size_t>{2, 2, 2})) << "published after the 3rd and 6th and at the end";
    // Images that are not among the results are hidden in the result modes.
    view.calculate(false);
    // Only the images at 1 and 2 are left among the results, so the one at 7 loses its visible
    // flag in the new layout.
    EXPECT_FALSE(set[0]->visible());
    EXPECT_TRUE(set[6]->visible());
}

// Feature vectors come from cache files and may hold anything: NaN distances must
// neither enter the ordering as NaN nor push out real results.
TEST(DynamicSearcher, NonFiniteFeaturesRankLast)
{
    dynamicRig r(2);
    refPtr<controllerImage> nan = makeImage(64, 48, 0.0f, 7, NAN);
    refPtr<controllerImage> inf = makeImage(64, 48, 0.0f, 7, INFINITY);
    EXPECT_TRUE(r.s.dynamicSearch(nan));
    EXPECT_TRUE(r.s.dynamicSearch(inf));
    // Both distances are stored as the largest finite float. A NaN key would compare false with
    // everything and break the order of the map.
    EXPECT_EQ(r.offer({}), (std::vector<float>{maxDistance, maxDistance}));
    // The finite distances 9 and 1 are both below the stored maximum, so each pushes out one of
    // the two.
    EXPECT_EQ(r.offer({3, 1}), (std::vector<float>{1, 9}));
}

TEST(DynamicSearcher, ResultsErasedByTheHostMakeRoom)
{
    dynamicRig r(2);
    r.offer({1, 2});
    r.s.lock();
    auto* results = r.s.dynamicSearchResults();
    // Removes the best entry, distance 1, and leaves 4 alone in a map with two places.
    results->erase(results->begin());
    r.s.unlock();
    // 25 is worse than the remaining 4 but is still accepted, so whether the results are full has
    // to be judged by the map's current size, not by a count of past insertions.
    EXPECT_EQ(r.offer({5}), (std::vector<float>{4, 25})) << "the freed place takes a worse offer";
}
