// The same input must give the same map on every machine: no multiply-add fusing,
// which some processors would do and others not.
#pragma GCC optimize("fp-contract=off")

#include "somsearch.h"

#include "lmassert.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumetra::somSearch {

// Vectors of 32 bytes are passed between inlined helpers only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr unsigned int m_FirstBatch = 4;
constexpr std::size_t m_FarLevelBytes = std::size_t(2) << 20;

using v4f = float __attribute__((vector_size(16)));
using v4fUnaligned = float __attribute__((vector_size(16), aligned(4)));

// The room bits are cleared by the thread that places the items while other threads
// search; a bit read as clear is clear for good within the pass.
[[gnu::always_inline]] inline unsigned int roomOf(const std::uint8_t* rooms, std::size_t block)
{
    return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(rooms[block])).load(std::memory_order_relaxed);
}

[[gnu::always_inline]] inline v4f load4(const float* p)
{
    return *reinterpret_cast<const v4fUnaligned*>(p);
}

template <int G>
[[gnu::always_inline]] inline bool allAbove(const v4f* sums, v4f threshold)
{
#ifdef __SSE2__
    __m128 above = _mm_cmpgt_ps(sums[0], threshold);
#pragma GCC unroll 16
    for (int g = 1; g < G; ++g)
        above = _mm_and_ps(above, _mm_cmpgt_ps(sums[g], threshold));
    return _mm_movemask_ps(above) == 0xF;
#else
    for (int g = 0; g < G; ++g)
        for (unsigned int s = 0; s < m_Lanes; ++s)
            if (!(sums[g][s] > threshold[s]))
                return false;
    return true;
#endif
}

// Squared distances of G blocks of four candidates over the first dims components,
// each lane summed in index order. The loop stops once every lane exceeds the
// threshold, which is never below the best distance at the time a lane is judged:
// a sum only grows, so such a lane could never win and the winner is the same as
// with full sums.
template <int G, bool Stop>
[[gnu::always_inline]] inline void blockSums(const float* item, const float* const* blocks, unsigned int dims,
                                             float threshold, v4f* sums)
{
    const v4f limit = {threshold, threshold, threshold, threshold};
    // Local copies, fully unrolled, so that the sums stay in registers.
    v4f s[G];
    const float* b[G];
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        s[g] = sums[g];
        b[g] = blocks[g];
    }
    for (unsigned int k = 0; k < dims; ++k) {
        const v4f a = {item[k], item[k], item[k], item[k]};
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) {
            const v4f d = a - load4(b[g] + std::size_t(k) * m_Lanes);
            s[g] += d * d;
        }
        // Testing every fourth component keeps the test cheap; the stop stays exact
        // because the sums only grow.
        if (Stop && (k & 3) == 3 && allAbove<G>(s, limit))
            break;
    }
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g)
        sums[g] = s[g];
}

// The same sums with eight lanes per vector (two blocks side by side), for code
// compiled for AVX2. Every lane still does exactly the operations of the portable
// kernel, so both give the same map.
using v8f = float __attribute__((vector_size(32)));

[[gnu::always_inline]] inline v8f load8(const float* low, const float* high)
{
    return __builtin_shufflevector(load4(low), load4(high), 0, 1, 2, 3, 4, 5, 6, 7);
}

template <int P, bool Tail>
[[gnu::always_inline]] inline bool allAboveWide(const v8f* sums, v4f tail, const v8f& limit8, v4f limit4)
{
    using v8i = int __attribute__((vector_size(32)));
    using v4i = int __attribute__((vector_size(16)));
    v4i above = Tail ? v4i(tail > limit4) : v4i{-1, -1, -1, -1};
    if constexpr (P > 0) {
        v8i wide = sums[0] > limit8;
#pragma GCC unroll 16
        for (int p = 1; p < P; ++p)
            wide &= sums[p] > limit8;
        above &= __builtin_shufflevector(wide, wide, 0, 1, 2, 3) & __builtin_shufflevector(wide, wide, 4, 5, 6, 7);
    }
#ifdef __SSE2__
    return _mm_movemask_ps(reinterpret_cast<__m128>(above)) == 0xF;
#else
    return above[0] && above[1] && above[2] && above[3];
#endif
}

template <int G, bool Stop>
[[gnu::always_inline]] inline void blockSumsWide(const float* item, const float* const* blocks, unsigned int dims,
                                                 float threshold, v4f* sums)
{
    constexpr int P = G / 2;
    constexpr bool tail = G % 2 != 0;
    const v8f limit8 = {threshold, threshold, threshold, threshold, threshold, threshold, threshold, threshold};
    const v4f limit4 = {threshold, threshold, threshold, threshold};
    v8f s[P > 0 ? P : 1];
    const float* low[P > 0 ? P : 1];
    const float* high[P > 0 ? P : 1];
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) {
        s[p] = __builtin_shufflevector(sums[2 * p], sums[2 * p + 1], 0, 1, 2, 3, 4, 5, 6, 7);
        low[p] = blocks[2 * p];
        high[p] = blocks[2 * p + 1];
    }
    v4f t = tail ? sums[G - 1] : v4f{};
    const float* tailBlock = blocks[G - 1];
    for (unsigned int k = 0; k < dims; ++k) {
        const float x = item[k];
        const std::size_t offset = std::size_t(k) * m_Lanes;
        const v8f a8 = {x, x, x, x, x, x, x, x};
#pragma GCC unroll 16
        for (int p = 0; p < P; ++p) {
            const v8f d = a8 - load8(low[p] + offset, high[p] + offset);
            s[p] += d * d;
        }
        if constexpr (tail) {
            const v4f a4 = {x, x, x, x};
            const v4f d = a4 - load4(tailBlock + offset);
            t += d * d;
        }
        if (Stop && (k & 3) == 3 && allAboveWide<P, tail>(s, t, limit8, limit4))
            break;
    }
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) {
        sums[2 * p] = __builtin_shufflevector(s[p], s[p], 0, 1, 2, 3);
        sums[2 * p + 1] = __builtin_shufflevector(s[p], s[p], 4, 5, 6, 7);
    }
    if constexpr (tail)
        sums[G - 1] = t;
}

// Stop: whether an early stop is possible at all; it is not while the threshold is
// still the initial maximum.
template <bool Wide, int G, bool Stop>
[[gnu::always_inline]] inline void candidateSums(const float* item, const float* const* blocks, unsigned int dims,
                                                 float threshold, v4f* sums)
{
    if constexpr (Wide)
        blockSumsWide<G, Stop>(item, blocks, dims, threshold, sums);
    else
        blockSums<G, Stop>(item, blocks, dims, threshold, sums);
}

// Lanes without a node or without room start at infinity, so they never hold up the
// early stop. Indexed by the room bits of a block.
struct startTable {
    v4f sums[16];
    startTable()
    {
        for (unsigned int m = 0; m < 16; ++m)
            for (unsigned int s = 0; s < m_Lanes; ++s)
                sums[m][s] = (m & (1u << s)) ? 0.0f : std::numeric_limits<float>::infinity();
    }
};
const startTable startSums;

[[gnu::always_inline]] inline unsigned int laneMask(v4f a, v4f b)
{
#ifdef __SSE2__
    return static_cast<unsigned int>(_mm_movemask_ps(_mm_cmpeq_ps(a, b)));
#else
    unsigned int m = 0;
    for (unsigned int s = 0; s < m_Lanes; ++s)
        m |= unsigned(a[s] == b[s]) << s;
    return m;
#endif
}

// The running choice of one search over candidate lanes numbered in visiting order.
// The sequential rule (a free candidate wins when its distance is <= the best so
// far) picks the last free lane with the smallest distance; a batch is judged at once
// without a branch per lane. NaN never wins.
struct laneSelection {
    float bestDistance = std::numeric_limits<float>::max();
    unsigned int best = m_NoNode;     // lane
    unsigned int lastFree = m_NoNode; // lane

    template <unsigned int N>
    [[gnu::always_inline]] inline void take(const v4f* sums, const unsigned int* room, unsigned int firstBlock)
    {
        constexpr float inf = std::numeric_limits<float>::infinity();
        const v4f infinite = {inf, inf, inf, inf};
        v4f low = infinite;
        std::uint64_t freeBits = 0;
#pragma GCC unroll 16
        for (unsigned int j = 0; j < N; ++j) {
            // Lanes without room started at infinity; a NaN lane fails the comparison
            // and so never becomes the minimum.
            low = sums[j] < low ? sums[j] : low;
            freeBits |= std::uint64_t(room[j]) << (m_Lanes * j);
        }
        if (freeBits)
            lastFree = firstBlock * m_Lanes + 63 - unsigned(__builtin_clzll(freeBits));
        low = __builtin_shufflevector(low, low, 2, 3, 0, 1) < low ? __builtin_shufflevector(low, low, 2, 3, 0, 1) : low;
        low = __builtin_shufflevector(low, low, 1, 0, 3, 2) < low ? __builtin_shufflevector(low, low, 1, 0, 3, 2) : low;
        const float batchBest = low[0];
        if (!(batchBest <= bestDistance))
            return;
        std::uint64_t bestBits = 0;
#pragma GCC unroll 16
        for (unsigned int j = 0; j < N; ++j)
            bestBits |= std::uint64_t(laneMask(sums[j], low) & room[j]) << (m_Lanes * j);
        bestDistance = batchBest;
        best = firstBlock * m_Lanes + 63 - unsigned(__builtin_clzll(bestBits));
    }

    // An item whose distances are all NaN or infinite is equally far from every node.
    // m_NoNode when no lane had room.
    [[gnu::always_inline]] inline unsigned int result() const { return best != m_NoNode ? best : lastFree; }
};


// The whole top level, four nodes per block, a batch of blocks at a time.
template <bool Wide>
[[gnu::always_inline]] inline unsigned int searchTop(const searchView& v, const float* features)
{
    const unsigned int top = v.levels;
    const float* blocks = v.blockNet + v.blockOffset[top];
    const unsigned int* nodes = v.blockNodes + v.blockNodeOffset[top];
    const std::uint8_t* rooms = v.blockRoom + v.blockNodeOffset[top] / m_Lanes;
    const std::size_t stride = std::size_t(m_Lanes) * v.dims;

    laneSelection selection;
    for (unsigned int b = 0; b < v.blockCount[top]; b += m_TopBatch) {
        const float* batch[m_TopBatch];
        v4f sums[m_TopBatch];
        unsigned int room[m_TopBatch];
        for (unsigned int g = 0; g < m_TopBatch; ++g) {
            batch[g] = blocks + (b + g) * stride;
            room[g] = roomOf(rooms, b + g);
            sums[g] = startSums.sums[room[g]];
        }
        if (b == 0)
            candidateSums<Wide, m_TopBatch, false>(features, batch, v.dims, selection.bestDistance, sums);
        else
            candidateSums<Wide, m_TopBatch, true>(features, batch, v.dims, selection.bestDistance, sums);
        selection.take<m_TopBatch>(sums, room, b);
    }
    // Some node of the top level always has room: the pass has more places than items.
    const unsigned int lane = selection.result();
    LM_ASSERT(lane != m_NoNode);
    return nodes[lane];
}

// Replaces (row, col) of the node chosen on level+1 by the node chosen among the
// children of its 3x3 neighbourhood on level. False when none of them has room, which
// only a search running beside the placing can meet: the node chosen above filled in
// the meantime.
template <bool Wide>
[[gnu::always_inline]] inline bool searchChildren(const searchView& v, unsigned int level, unsigned int& row,
                                                  unsigned int& col, const float* features)
{
    const int upperWidth = static_cast<int>(v.width[level + 1]);
    const int upperHeight = static_cast<int>(v.height[level + 1]);
    const float* blocks = v.blockNet + v.blockOffset[level];
    const std::uint8_t* rooms = v.blockRoom + v.blockNodeOffset[level] / m_Lanes;
    const std::size_t stride = std::size_t(m_Lanes) * v.dims;
    // The blocks of a large level come from memory rather than a near cache; asking
    // for all their lines at once overlaps the waits.
    const bool farLevel = std::size_t(v.blockCount[level]) * stride * sizeof(float) > m_FarLevelBytes;

    // One block per upper neighbour: its (up to) four children, rows top to bottom,
    // columns left to right.
    const float* batch[9];
    v4f sums[9];
    unsigned int room[9];
    int neighbourRow[9], neighbourCol[9];
    for (int j = 0; j < 9; ++j) {
        // (r + height + dy) mod height without a division: |dy| <= 1.
        int bestY_ = static_cast<int>(row) + m_NeighbourDy[j];
        int bestX_ = static_cast<int>(col) + m_NeighbourDx[j];
        bestY_ += bestY_ < 0 ? upperHeight : 0;
        bestY_ -= bestY_ >= upperHeight ? upperHeight : 0;
        bestX_ += bestX_ < 0 ? upperWidth : 0;
        bestX_ -= bestX_ >= upperWidth ? upperWidth : 0;
        LM_ASSERT(bestY_ >= 0);
        LM_ASSERT(bestX_ >= 0);
        neighbourRow[j] = bestY_;
        neighbourCol[j] = bestX_;
        const std::size_t neighbour = std::size_t(bestY_) * upperWidth + std::size_t(bestX_);
        batch[j] = blocks + neighbour * stride;
        if (farLevel)
            for (std::size_t line = 0; line < stride; line += 16)
                __builtin_prefetch(batch[j] + line, 0, 2);
        room[j] = roomOf(rooms, neighbour);
        sums[j] = startSums.sums[room[j]];
    }

    // The first blocks cannot stop early; computing four of them side by side costs
    // about as much as one (the time goes into the chain of additions), and the best
    // distance among them lets the remaining five stop early.
    laneSelection selection;
    candidateSums<Wide, m_FirstBatch, false>(features, batch, v.dims, selection.bestDistance, sums);
    selection.take<m_FirstBatch>(sums, room, 0);
    candidateSums<Wide, 9 - m_FirstBatch, true>(features, batch + m_FirstBatch, v.dims, selection.bestDistance,
                                              sums + m_FirstBatch);
    selection.take<9 - m_FirstBatch>(sums + m_FirstBatch, room + m_FirstBatch, m_FirstBatch);
    // While the node chosen above has room, at least one of its children has.
    const unsigned int lane = selection.result();
    if (lane == m_NoNode)
        return false;
    const unsigned int block = lane / m_Lanes, slot = lane % m_Lanes;
    row = 2 * neighbourRow[block] + slot / 2;
    col = 2 * neighbourCol[block] + slot % 2;
    return true;
}

template <bool Wide>
[[gnu::always_inline]] inline unsigned int findPlace(const searchView& v, const float* features, unsigned int* path,
                                                     unsigned int from)
{
    // The level whose chosen node the descent starts below.
    unsigned int start = from + 1;
    if (from >= v.levels) {
        path[v.levels] = searchTop<Wide>(v, features);
        start = v.levels;
    }
    unsigned int row = path[start] / v.width[start];
    unsigned int col = path[start] % v.width[start];
    for (unsigned int l = start; l-- > 0;) {
        if (!searchChildren<Wide>(v, l, row, col, features))
            return m_NoNode;
        path[l] = row * v.width[l] + col;
    }
    return path[0];
}

} // namespace

unsigned int findPlacePortable(const searchView& v, const float* features, unsigned int* path, unsigned int from)
{
    return findPlace<false>(v, features, path, from);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx2"))) unsigned int findPlaceWide(const searchView& v, const float* features,
                                                            unsigned int* path, unsigned int from)
{
    return findPlace<true>(v, features, path, from);
}

bool wideAvailable()
{
    // Also called during static initialisation, before the library's own detection.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
unsigned int findPlaceWide(const searchView& v, const float* features, unsigned int* path, unsigned int from)
{
    return findPlace<true>(v, features, path, from);
}

bool wideAvailable()
{
    return false;
}
#endif

} // namespace lumetra::somSearch
