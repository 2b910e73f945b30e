#include "copygroups.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <utility>

namespace lumetra {

namespace {

std::size_t root(std::vector<std::size_t>& parent, std::size_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

std::vector<std::vector<std::size_t>> copyGroups::find(const std::vector<copyDescriptor>& descriptors,
                                                       const std::vector<std::uint64_t>& sizes, float threshold,
                                                       const abortFlag* abort, unsigned int threads)
{
    const std::size_t n = descriptors.size();
    // A thread for fewer than 64 rows costs more than it saves.
    if (threads == 0)
        threads = unsigned(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(1, n / 64)));
    threads = unsigned(std::min<std::size_t>(threads, std::max<std::size_t>(1, n)));

    // Rows are handed out one at a time, so the short rows at the end spread too.
    std::atomic<std::size_t> next{0};
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> links(threads);
    auto work = [&](unsigned int t) {
        for (std::size_t i = next++; i < n; i = next++) {
            if (abortRequested(abort))
                return;
            if (!descriptors[i].valid())
                continue;
            const copyDescriptor::query q(descriptors[i]);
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
    if (abortRequested(abort))
        return {};

    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    for (const auto& list : links)
        for (const auto& [a, b] : list)
            parent[root(parent, a)] = root(parent, b);

    std::vector<std::vector<std::size_t>> byRoot(n);
    for (std::size_t i = 0; i < n; ++i)
        byRoot[root(parent, i)].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    for (auto& g : byRoot) {
        if (g.size() < 2)
            continue;
        std::stable_sort(g.begin(), g.end(), [&](std::size_t a, std::size_t b) {
            const std::uint64_t sa = a < sizes.size() ? sizes[a] : 0, sb = b < sizes.size() ? sizes[b] : 0;
            return sa > sb;
        });
        groups.push_back(std::move(g));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.size() != b.size())
            return a.size() > b.size();
        return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
    });
    return groups;
}

} // namespace lumetra
