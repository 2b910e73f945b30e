/*
 * Sorts pictures into groups by comparing their copy descriptors pair by pair and joining linked
 * pairs with a union-find. A threaded search yields a sorted list of index pairs, from which the
 * groups are built on the calling thread. One entry point groups on distance alone; another puts
 * the nearest pairs to a caller's check first and then builds copy sets and wider similar sets,
 * the latter depending on the finished copy sets. Ranking stands apart: it orders candidates by
 * their distance to the nearest query. An abort gives an empty grouping, never a partial one.
 */
#include "copygroups.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <utility>

namespace lumetra {

namespace {

// Every pair within the threshold, found on all cores.
std::vector<std::pair<std::size_t, std::size_t>> linkedPairs(const std::vector<copyDescriptor>& descriptors,
                                                             float threshold, const abortFlag* abort,
                                                             unsigned int threads)
{
    const std::size_t n = descriptors.size();
    // A thread for fewer than 64 rows costs more than it saves.
    if (threads == 0)
        threads = unsigned(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(1, n / 64)));
    // The cap also holds for a count the caller chose. At least one thread remains even for an
    // empty list, because the single-threaded path writes to slot 0 of links.
    threads = unsigned(std::min<std::size_t>(threads, std::max<std::size_t>(1, n)));

    // Rows are handed out one at a time, so the short rows at the end spread too.
    std::atomic<std::size_t> next{0};
    // One list per thread, so that pairs are collected without a lock.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> links(threads);
    auto work = [&](unsigned int t) {
        for (std::size_t i = next++; i < n; i = next++) {
            if (abortRequested(abort))
                return;
            // An invalid second picture needs no such test: its distance is 1.0, which links only
            // at a threshold of 1 or more.
            if (!descriptors[i].valid())
                continue;
            const copyDescriptor::query q(descriptors[i]);
            // Starting after i meets each pair once, so the smaller index is always first.
            for (std::size_t j = i + 1; j < n; ++j)
                if (q.distance(descriptors[j]) <= threshold)
                    links[t].emplace_back(i, j);
        }
    };
    if (threads == 1) {
        work(0);
    } else {
        std::vector<std::thread> pool;
        for (unsigned int t = 0; t < threads; ++t)
            pool.emplace_back(work, t);
        for (std::thread& th : pool)
            th.join();
    }
    std::vector<std::pair<std::size_t, std::size_t>> all;
    for (const auto& list : links)
        all.insert(all.end(), list.begin(), list.end());
    // Which thread took which row varies between runs; sorting makes the result repeatable and
    // puts pairs with the same first picture side by side, which findKinds relies on.
    std::sort(all.begin(), all.end());
    return all;
}

// Links are transitive here: after join(0, 1) and join(1, 2) the parents are 1, 2, 2, so 0 and 2
// share root 2 though they were never linked themselves.
struct unionFind {
    std::vector<std::size_t> parent;
    explicit unionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), std::size_t(0)); }
    std::size_t root(std::size_t i)
    {
        while (parent[i] != i) {
            // Points the node at its grandparent, which shortens later walks without changing any
            // root.
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void join(std::size_t a, std::size_t b) { parent[root(a)] = root(b); }
};

// The components of two or more members (keep decides which count), ordered: each
// by size from the largest file, ties by index; groups with more members first, then
// by their first index.
std::vector<std::vector<std::size_t>> components(unionFind& sets, const std::vector<std::uint64_t>& sizes,
                                                 const std::function<bool(const std::vector<std::size_t>&)>& keep)
{
    const std::size_t n = sets.parent.size();
    std::vector<std::vector<std::size_t>> byRoot(n);
    for (std::size_t i = 0; i < n; ++i)
        byRoot[sets.root(i)].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    for (auto& g : byRoot) {
        if (g.size() < 2 || (keep && !keep(g)))
            continue;
        // Members arrive in ascending index order, so the stable sort leaves equal sizes by index.
        // An index beyond the end of sizes counts as size 0.
        std::stable_sort(g.begin(), g.end(), [&](std::size_t a, std::size_t b) {
            const std::uint64_t sa = a < sizes.size() ? sizes[a] : 0, sb = b < sizes.size() ? sizes[b] : 0;
            return sa > sb;
        });
        groups.push_back(std::move(g));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.size() != b.size())
            return a.size() > b.size();
        // The smallest index has to be searched for, since sorting by size may have moved it from
        // the front.
        return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
    });
    return groups;
}

} // namespace

std::vector<std::vector<std::size_t>> copyGroups::find(const std::vector<copyDescriptor>& descriptors,
                                                       const std::vector<std::uint64_t>& sizes, float threshold,
                                                       const abortFlag* abort, unsigned int threads)
{
    const auto links = linkedPairs(descriptors, threshold, abort, threads);
    // The pair search stops early on an abort and returns what it has, so the links may be
    // incomplete.
    if (abortRequested(abort))
        return {};
    unionFind sets(descriptors.size());
    for (const auto& [a, b] : links)
        sets.join(a, b);
    return components(sets, sizes, {});
}

copyGroups::kinds copyGroups::findKinds(const std::vector<copyDescriptor>& descriptors,
                                        const std::vector<std::uint64_t>& sizes, float copyThreshold,
                                        float similarThreshold, const pairCheck& check, const abortFlag* abort,
                                        unsigned int checkThreads)
{
    kinds out;
    const std::size_t n = descriptors.size();
    // One search at the wider threshold serves both kinds; each pass below narrows the list to its
    // own limit.
    const auto links = linkedPairs(descriptors, std::max(copyThreshold, similarThreshold), abort, 0);
    if (abortRequested(abort))
        return {};
    // The candidates, with the turn the descriptor found.
    struct candidate {
        std::size_t a, b;
        unsigned int transform;
        checkResult result;
    };
    std::vector<candidate> candidates;
    for (const auto& [a, b] : links) {
        const copyDescriptor::query q(descriptors[a]);
        if (q.distance(descriptors[b]) <= copyThreshold)
            candidates.push_back({a, b, q.transform(descriptors[b]), {}});
    }
    out.checkedPairs = candidates.size();
    if (checkThreads == 0)
        checkThreads = std::max(1u, std::thread::hardware_concurrency());
    checkThreads = unsigned(std::min<std::size_t>(checkThreads, std::max<std::size_t>(1, candidates.size())));
    // The candidates come ordered by their first picture; a thread takes all pairs of
    // one first picture, so that the check may keep that picture decoded.
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (i == 0 || candidates[i].a != candidates[i - 1].a)
            runs.push_back(i);
    // The end marker closes the last run. First pictures 0, 0, 3 give runs 0, 2, 3: candidates 0
    // to 1, then candidate 2. With no candidates the only entry is 0 and no run is handed out.
    runs.push_back(candidates.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t r = next++; r + 1 < runs.size(); r = next++)
            for (std::size_t i = runs[r]; i < runs[r + 1]; ++i) {
                if (abortRequested(abort))
                    return;
                // Runs don't overlap, so each result has one writer; check itself is called from
                // several threads at once.
                candidates[i].result = check(candidates[i].a, candidates[i].b, candidates[i].transform);
            }
    };
    // Always threads of their own, so that what a check keeps per thread goes with them.
    {
        std::vector<std::thread> pool;
        for (unsigned int t = 0; t < checkThreads; ++t)
            pool.emplace_back(work);
        for (std::thread& th : pool)
            th.join();
    }
    if (abortRequested(abort))
        return {};

    // One report is enough to keep a picture out of both kinds of group, even where other checks
    // found it usable.
    std::vector<bool> usable(n, true);
    for (const candidate& c : candidates) {
        if (!c.result.aUsable)
            usable[c.a] = false;
        if (!c.result.bUsable)
            usable[c.b] = false;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!usable[i])
            out.unusable.push_back(i);
    unionFind copies(n);
    for (const candidate& c : candidates)
        if (c.result.copy && usable[c.a] && usable[c.b])
            copies.join(c.a, c.b);
    out.copies = components(copies, sizes, {});

    unionFind similar(n);
    // Measured again because a link may have come from a larger copyThreshold.
    for (const auto& [a, b] : links)
        if (usable[a] && usable[b] && descriptors[a].valid() && copyDescriptor::query(descriptors[a]).distance(descriptors[b]) <= similarThreshold)
            similar.join(a, b);
    // With copies {1, 2}, a similar group of 1 and 2 alone is dropped, while 1, 2 and 5 stays
    // because 5 has another root.
    out.similar = components(similar, sizes, [&](const std::vector<std::size_t>& g) {
        // Two captures at least: members of more than one copy set.
        for (std::size_t i : g)
            if (copies.root(i) != copies.root(g.front()))
                return true;
        return false;
    });
    return out;
}

std::vector<std::pair<float, std::size_t>> copyGroups::rank(const std::vector<copyDescriptor>& queries,
                                                            const std::vector<copyDescriptor>& candidates)
{
    std::vector<copyDescriptor::query> prepared;
    prepared.reserve(queries.size());
    for (const copyDescriptor& q : queries)
        prepared.emplace_back(q);
    std::vector<std::pair<float, std::size_t>> ranked;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].valid())
            continue;
        // Without a valid query every valid candidate keeps this distance, and the ranking is
        // simply index order.
        float best = copyDescriptor::m_fMaxDistance;
        for (const copyDescriptor::query& q : prepared)
            best = std::min(best, q.distance(candidates[i]));
        ranked.emplace_back(best, i);
    }
    // Nearest first; equal distances stay in candidate order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return ranked;
}

} // namespace lumetra
