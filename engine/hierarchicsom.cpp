// The same input must give the same map on every machine: no multiply-add fusing,
// which some processors would do and others not. Set before any declaration so that
// it holds for the class's members too.
#pragma GCC optimize("fp-contract=off")

#include "hierarchicsom.h"

#include "somsearch.h"
#include "somthreads.h"
#include "lmassert.h"

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumetra {

namespace {

using somSearch::m_Lanes;
using somSearch::m_NoNode;
using somSearch::m_TopBatch;

// Beyond this the 32-bit node indices and table sizes of the map would overflow.
constexpr std::uint64_t m_MaxPlaces = std::numeric_limits<std::uint32_t>::max() / 16;

// Items searched ahead are handed to the placing thread in chunks of this many.
constexpr std::size_t m_SearchChunk = 8;
// How many chunks per thread the searches may run ahead of the placing: further ahead
// more places have filled in between and more searches have to be repeated.
constexpr std::size_t m_ChunksAheadPerThread = 2;
// Below this many items the default is one thread: starting and handing over costs
// more than the passes take.
constexpr std::size_t m_ItemsForThreads = 3000;
// Shortest stretch of rows, blocks or items one thread takes in the table updates.
constexpr std::size_t m_MinRange = 4096;

// How long the placing thread waits for a chunk searched elsewhere before it searches
// the chunk itself (the helper may have lost its core on a busy machine), in pauses of
// a few dozen nanoseconds: about the time one chunk's searches take.
constexpr unsigned int m_TakeOverPauses = 512;

inline void cpuPause()
{
#ifdef __SSE2__
    _mm_pause();
#endif
}

// A helper's wait for the placing thread: spins first, then gives the core away and
// at last sleeps, so that on a machine with more threads than free cores the placing
// thread gets a core.
class spinWait {
public:
    void pause()
    {
        ++m_uRounds;
        if (m_uRounds < 64)
            cpuPause();
        else if (m_uRounds < 1024)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    void reset() { m_uRounds = 0; }

private:
    unsigned int m_uRounds = 0;
};

// Room bits are read by the searching threads while the placing thread clears them.
inline void clearRoom(std::uint8_t& rooms, unsigned int lane)
{
    std::atomic_ref<std::uint8_t> bits(rooms);
    bits.store(std::uint8_t(bits.load(std::memory_order_relaxed) & ~(1u << lane)), std::memory_order_relaxed);
}

// This pair of overloads, like the two pairs below, lets the template treat nodes stored by value
// and reference-counted records alike. A new item type needs its own version of each.
const float* itemFeatures(const node& n)
{
    return n.m_Features;
}

template <typename R>
const float* itemFeatures(const refPtr<R>& p)
{
    return p->featureData();
}

void setItemPlace(node& n, std::uint32_t x, std::uint32_t y)
{
    n.m_uMapXPos = x;
    n.m_uMapYPos = y;
}

template <typename R>
void setItemPlace(refPtr<R>& p, std::uint32_t x, std::uint32_t y)
{
    p->m_uMapXPos = x;
    p->m_uMapYPos = y;
}

// A node stored by value cannot be null; the test in init() matters only for the pointer version.
bool isNull(const node&)
{
    return false;
}

template <typename R>
bool isNull(const refPtr<R>& p)
{
    return !p;
}

// The search code has its own copy of the neighbour offsets. The build stops if any of the nine
// differs from the class's table in value or order.
static_assert([] {
    for (int j = 0; j < 9; ++j)
        if (somSearch::m_NeighbourDx[j] != hierarchicSom<float, node>::m_dx[j] ||
            somSearch::m_NeighbourDy[j] != hierarchicSom<float, node>::m_dy[j])
            return false;
    return true;
}());

// One switch for all maps and item types, initially on if the processor supports the wide search.
std::atomic<bool> wideSearch{somSearch::wideAvailable()};

// (v mod m) for a possibly negative v.
inline unsigned int wrap(std::int64_t v, unsigned int m)
{
    // The remainder takes the sign of v in C++, so a negative one is shifted up by m: -1 with m =
    // 5 gives -1, then 4.
    const std::int64_t r = v % static_cast<std::int64_t>(m);
    return static_cast<unsigned int>(r < 0 ? r + m : r);
}

} // namespace

template <typename F, typename T>
bool hierarchicSom<F, T>::useWideSearch(bool on)
{
    // The result is the setting in force, not the one asked for: a request for the wide search
    // returns false where the processor lacks it. Relaxed order is enough because the flag guards
    // no other data.
    wideSearch.store(on && somSearch::wideAvailable(), std::memory_order_relaxed);
    return wideSearch.load(std::memory_order_relaxed);
}

template <typename F, typename T>
hierarchicSom<F, T>::hierarchicSom(std::vector<T>* data, const abortFlag* abort)
{
    static_assert(std::is_same_v<F, float>, "the map works on the records' single-precision vectors");
    // Only the address is kept, so the vector must outlive the map. Null or empty data is not
    // stored, and init() refuses to work without it.
    if (data && !data->empty()) {
        m_pData = data;
        m_pAbort = abort;
    }
}

template <typename F, typename T>
hierarchicSom<F, T>::~hierarchicSom()
{
    dealloc();
}

template <typename F, typename T>
void hierarchicSom<F, T>::registerCallback(callback fn, void* user, unsigned int interval)
{
    m_pCallback = fn;
    m_pCallbackUser = user;
    // An interval of 0 becomes 1, since sort() takes the pass number modulo this value.
    m_uCallbackInterval = interval == 0 ? 1 : interval;
}

// Number of coarser levels above the map itself. A 35x35 map has 1225 places and gets 2; a 110x110
// map has 12,100 and gets 5.
template <typename F, typename T>
unsigned int hierarchicSom<F, T>::levelsFor(std::uint64_t places)
{
    if (places < 250)
        return 0;
    if (places < 500)
        return 1;
    if (places < 1250)
        return 2;
    if (places < 3500)
        return 3;
    if (places < 10000)
        return 4;
    if (places < 25000)
        return 5;
    return m_MaxLevels;
}

template <typename F, typename T>
void hierarchicSom<F, T>::dealloc()
{
    m_bInitialized = false;
    m_uLevels = 0;
    m_uDims = 0;
    m_uTotalSize = 0;
    // Swapping with empty vectors really returns the memory.
    std::vector<unsigned int>().swap(m_pWidth);
    std::vector<unsigned int>().swap(m_pHeight);
    std::vector<unsigned int>().swap(m_pSize);
    std::vector<F>().swap(m_NetBlock);
    std::vector<F*>().swap(m_pppNet);
    std::vector<std::vector<int>>().swap(m_ppCount);
    std::vector<std::vector<unsigned int>>().swap(m_ppCapacity);
    std::vector<std::vector<int>>().swap(m_ppColsUnder);
    std::vector<std::vector<int>>().swap(m_ppRowsUnder);
    std::vector<int>().swap(m_pWeight);
    std::vector<F>().swap(m_ppFeatureIntegral);
    std::vector<std::int64_t>().swap(m_pWeightIntegral);
    std::vector<float>().swap(m_BlockNet);
    std::vector<unsigned int>().swap(m_BlockNodes);
    std::vector<std::size_t>().swap(m_BlockOffset);
    std::vector<std::size_t>().swap(m_BlockNodeOffset);
    std::vector<unsigned int>().swap(m_BlockCount);
    std::vector<std::uint8_t>().swap(m_BlockRoom);
    std::vector<std::uint8_t>().swap(m_BlockRoomEmpty);
    m_pThreads.reset();
    std::vector<unsigned int>().swap(m_Places);
    std::vector<unsigned int>().swap(m_Paths);
    m_pChunkDone.reset();
}

// The old map is released before the arguments are checked, so a refused call leaves no usable map
// behind, not the previous one.
template <typename F, typename T>
bool hierarchicSom<F, T>::init(unsigned int placesX, unsigned int placesY)
{
    dealloc();
    if (!m_pData || placesX == 0 || placesY == 0)
        return false;
    // Widened before multiplying, so that a huge product is compared with the limit instead of
    // wrapping to a small number.
    const std::uint64_t places = std::uint64_t(placesX) * placesY;
    // With fewer places than items the search would find no free place.
    if (places < m_pData->size() || places > m_MaxPlaces)
        return false;
    // Checked once here because the passes read the features of every item without a further test.
    for (const T& item : *m_pData)
        if (isNull(item))
            return false;

    // Allocation can fail halfway through, with either exception depending on the size. Both are
    // turned into a plain false after the finished part has been released.
    try {
        allocate(placesX, placesY);
    } catch (const std::bad_alloc&) {
        dealloc();
        return false;
    } catch (const std::length_error&) {
        dealloc();
        return false;
    }

    m_fRadius0X = F(placesX) * m_R0;
    m_fRadius0Y = F(placesY) * m_R0;
    m_bInitialized = true;
    return true;
}

// Builds the pyramid: level 0 is the map with one node per place, and each level above has one
// node for up to 2x2 nodes below. Exceptions pass through to init(), which cleans up.
template <typename F, typename T>
void hierarchicSom<F, T>::allocate(unsigned int placesX, unsigned int placesY)
{
    m_uLevels = levelsFor(std::uint64_t(placesX) * placesY);
    const unsigned int count = m_uLevels + 1;
    m_pWidth.assign(count, 0);
    m_pHeight.assign(count, 0);
    m_pSize.assign(count, 0);
    m_pWidth[0] = placesX;
    m_pHeight[0] = placesY;
    for (unsigned int l = 0; l < count; ++l) {
        if (l > 0) {
            // Rounded up, so an odd last column or row keeps a parent: a width of 35 gives 18,
            // then 9. Column 34 shifted right by l is then a valid column on every level.
            m_pWidth[l] = (m_pWidth[l - 1] + 1) / 2;
            m_pHeight[l] = (m_pHeight[l - 1] + 1) / 2;
        }
        m_pSize[l] = m_pWidth[l] * m_pHeight[l];
        m_uTotalSize += m_pSize[l];
    }

    // The prototypes of all levels share one block, and m_pppNet points into it. Resizing the
    // block later would leave those pointers dangling.
    m_NetBlock.assign(std::size_t(m_uTotalSize) * m_uFeatureSize, F(0));
    m_pppNet.assign(count, nullptr);
    m_ppCount.resize(count);
    m_ppCapacity.resize(count);
    m_ppColsUnder.resize(count);
    m_ppRowsUnder.resize(count);
    std::size_t offset = 0;
    for (unsigned int l = 0; l < count; ++l) {
        m_pppNet[l] = m_NetBlock.data() + offset * m_uFeatureSize;
        offset += m_pSize[l];
        m_ppCount[l].assign(m_pSize[l], 0);
        m_ppCapacity[l].assign(m_pSize[l], 0);
        if (l > 0) {
            m_ppColsUnder[l].assign(m_pWidth[l], 0);
            m_ppRowsUnder[l].assign(m_pHeight[l], 0);
        }
    }
    m_pWeight.assign(m_pSize[0], 0);
    allocateBlocks();

    // Each place is counted at its ancestor on every level, so a node's capacity is the number of
    // places beneath it. On level 1 of a 35x35 map that is 4 for inner nodes, 2 along the right
    // and bottom edges and 1 in their corner.
    for (unsigned int y = 0; y < placesY; ++y)
        for (unsigned int x = 0; x < placesX; ++x)
            for (unsigned int l = 0; l < count; ++l)
                ++m_ppCapacity[l][(y >> l) * m_pWidth[l] + (x >> l)];
    // Normally 2 columns or rows lie under a node, but only 1 under the last node when the size
    // below is odd.
    for (unsigned int l = 0; l < m_uLevels; ++l) {
        for (unsigned int c = 0; c < m_pWidth[l]; ++c)
            ++m_ppColsUnder[l + 1][c / 2];
        for (unsigned int r = 0; r < m_pHeight[l]; ++r)
            ++m_ppRowsUnder[l + 1][r / 2];
    }
}

// Block b of level l < top holds the children of node b of level l+1; the top level
// is cut into blocks of four consecutive nodes, padded to whole batches.
template <typename F, typename T>
void hierarchicSom<F, T>::allocateBlocks()
{
    const unsigned int count = m_uLevels + 1;
    m_BlockCount.assign(count, 0);
    m_BlockOffset.assign(count, 0);
    m_BlockNodeOffset.assign(count, 0);
    std::size_t floats = 0, nodes = 0;
    for (unsigned int l = 0; l < count; ++l) {
        if (l < m_uLevels) {
            m_BlockCount[l] = m_pSize[l + 1];
        } else {
            // Both divisions round up: a 9x9 top level has 81 nodes and needs 21 blocks of four,
            // and that count is then raised to a multiple of m_TopBatch.
            const unsigned int blocks = (m_pSize[l] + m_Lanes - 1) / m_Lanes;
            m_BlockCount[l] = (blocks + m_TopBatch - 1) / m_TopBatch * m_TopBatch;
        }
        m_BlockOffset[l] = floats;
        m_BlockNodeOffset[l] = nodes;
        // Space is reserved for full-length vectors. updateBlocks() packs the blocks more tightly
        // when a pass uses fewer components, but still starts each level at this offset.
        floats += std::size_t(m_BlockCount[l]) * m_Lanes * m_uFeatureSize;
        nodes += std::size_t(m_BlockCount[l]) * m_Lanes;
    }
    m_BlockNet.assign(floats, 0.0f);
    // Slots that get no node below keep this marker: missing children at an odd edge, and the
    // padding of the top level.
    m_BlockNodes.assign(nodes, m_NoNode);
    m_BlockRoomEmpty.assign(nodes / m_Lanes, 0);
    for (unsigned int l = 0; l < count; ++l) {
        unsigned int* out = m_BlockNodes.data() + m_BlockNodeOffset[l];
        if (l == m_uLevels) {
            for (unsigned int n = 0; n < m_pSize[l]; ++n)
                out[n] = n;
            continue;
        }
        const unsigned int width = m_pWidth[l], height = m_pHeight[l];
        for (unsigned int r = 0; r < m_pHeight[l + 1]; ++r)
            for (unsigned int c = 0; c < m_pWidth[l + 1]; ++c) {
                unsigned int* block = out + (std::size_t(r) * m_pWidth[l + 1] + c) * m_Lanes;
                for (unsigned int s = 0; s < m_Lanes; ++s) {
                    // Bit 1 of the slot number selects the lower row and bit 0 the right column,
                    // so slot 3 is the lower right child. putItem() computes its bit by the same
                    // rule, and the two must stay in step.
                    const unsigned int cr = 2 * r + s / 2, cc = 2 * c + s % 2;
                    if (cr < height && cc < width)
                        block[s] = cr * width + cc;
                }
            }
    }
    // One bit per real node, indexed by block. A missing node has a zero bit, exactly like a full
    // one, so both are excluded in the same way. The corner block under an odd width and height
    // has the mask 1.
    for (std::size_t b = 0; b < m_BlockRoomEmpty.size(); ++b)
        for (unsigned int s = 0; s < m_Lanes; ++s)
            if (m_BlockNodes[b * m_Lanes + s] != m_NoNode)
                m_BlockRoomEmpty[b] |= std::uint8_t(1u << s);
    // The pristine masks are kept apart from the working copy, so that each pass can start again
    // with a plain copy.
    m_BlockRoom = m_BlockRoomEmpty;
}

template <typename F, typename T>
bool hierarchicSom<F, T>::sort()
{
    if (!m_bInitialized)
        return false;
    const std::size_t count = m_pData->size();
    unsigned int threads = m_uThreads;
    if (threads == 0)
        threads = count >= m_ItemsForThreads ? somThreads::hardwareThreads() : 1;
    threads = std::min(threads, m_MaxThreads);
    try {
        m_Places.assign(count, 0);
        if (threads > 1)
            m_pThreads = std::make_unique<somThreads>(threads);
        if (m_pThreads && m_pThreads->size() > 1) {
            m_Paths.assign(count * (m_uLevels + 1), 0);
            m_pChunkDone = std::make_unique<std::atomic<unsigned int>[]>((count + m_SearchChunk - 1) / m_SearchChunk);
        }
    } catch (const std::bad_alloc&) {
        dealloc();
        return false;
    } catch (const std::length_error&) {
        dealloc();
        return false;
    }
    const bool completed = runPasses();
    // The threads and the per-item tables live for one sort only.
    m_pThreads.reset();
    std::vector<unsigned int>().swap(m_Places);
    std::vector<unsigned int>().swap(m_Paths);
    m_pChunkDone.reset();
    return completed;
}

template <typename F, typename T>
bool hierarchicSom<F, T>::runPasses()
{
    for (unsigned int pass = 0; pass < m_MaxIter; ++pass) {
        if (abortRequested(m_pAbort))
            return false;
        m_uDims = m_Dims[pass];
        resetPass();
        assignItems(pass);
        if (m_pCallback && pass % m_uCallbackInterval == 0)
            m_pCallback(m_pCallbackUser);
        if (pass + 1 == m_MaxIter)
            break;
        updateRadius(pass);
        m_uDims = m_Dims[pass + 1];
        if (!smooth()) {
            dealloc();
            return false;
        }
        updateLevels();
    }
    return true;
}

template <typename F, typename T>
template <typename Range>
void hierarchicSom<F, T>::forRanges(std::size_t count, std::size_t minRange, Range&& range)
{
    if (m_pThreads)
        m_pThreads->forRanges(count, minRange, range);
    else if (count > 0)
        range(0, count);
}

// Forgets where the items were but not the prototypes, which carry what the previous pass
// arranged. Every place starts as empty with weight 1, so its old prototype still counts a little
// in the next smoothing.
template <typename F, typename T>
void hierarchicSom<F, T>::resetPass()
{
    std::fill(m_pWeight.begin(), m_pWeight.end(), 1);
    for (std::vector<int>& counts : m_ppCount)
        std::fill(counts.begin(), counts.end(), 0);
    m_BlockRoom = m_BlockRoomEmpty;
}

// Finds the places of the pass item by item in array order (each search sees the
// places the items before it took), then writes the prototypes of the taken places.
template <typename F, typename T>
void hierarchicSom<F, T>::assignItems(unsigned int pass)
{
    if (pass == 0) {
        // The first pass lays the items out in array order.
        for (std::size_t n = 0; n < m_Places.size(); ++n) {
            m_Places[n] = static_cast<unsigned int>(n);
            takePlace(m_Places[n]);
        }
    } else {
        const somSearch::searchView view{m_uLevels,           m_uDims,           m_pWidth.data(),       m_pHeight.data(),
                              m_BlockNet.data(),   m_BlockOffset.data(), m_BlockNodes.data(), m_BlockNodeOffset.data(),
                              m_BlockCount.data(), m_BlockRoom.data()};
        const searchFunction search =
            wideSearch.load(std::memory_order_relaxed) ? somSearch::findPlaceWide : somSearch::findPlacePortable;
        if (m_pChunkDone)
            searchAhead(view, search, pass);
        else
            searchInOrder(view, search);
    }
    writeItems(m_Dims[pass + 1]);
}

template <typename F, typename T>
void hierarchicSom<F, T>::searchInOrder(const somSearch::searchView& view, searchFunction search)
{
    const std::vector<T>& items = *m_pData;
    unsigned int path[m_MaxLevels + 1];
    for (std::size_t n = 0; n < items.size(); ++n) {
        m_Places[n] = search(view, itemFeatures(items[n]), path, m_uLevels);
        LM_ASSERT(m_Places[n] != m_NoNode);
        takePlace(m_Places[n]);
    }
}

// The same places as searchInOrder, with the searches on all threads. Helpers search
// chunks of items ahead against the places taken so far; the calling thread takes the
// places in array order and checks each search: places only ever fill during a pass,
// so a search whose chosen node on every level is still free would choose the same
// nodes now (it judged these and possibly more free candidates). Otherwise it is
// searched again from the highest level whose node has filled since. A search ahead
// that found a node's children all full stopped there; that node has filled, so the
// check finds it (the levels below were not written and are not read).
template <typename F, typename T>
void hierarchicSom<F, T>::searchAhead(const somSearch::searchView& view, searchFunction search, unsigned int pass)
{
    const std::vector<T>& items = *m_pData;
    const std::size_t count = items.size();
    const unsigned int stride = m_uLevels + 1;
    const std::size_t chunks = (count + m_SearchChunk - 1) / m_SearchChunk;
    const std::size_t ahead = std::size_t(m_pThreads->size()) * m_ChunksAheadPerThread;
    std::atomic<std::size_t> claimed{0};
    std::atomic<std::size_t> placed{0};

    auto searchChunk = [&](std::size_t c) {
        const std::size_t end = std::min(count, (c + 1) * m_SearchChunk);
        for (std::size_t n = c * m_SearchChunk; n < end; ++n)
            search(view, itemFeatures(items[n]), m_Paths.data() + n * stride, m_uLevels);
        m_pChunkDone[c].store(pass, std::memory_order_release);
    };
    // Takes the next chunk when it is not too far ahead of chunk `first` being placed.
    auto claimNext = [&](std::size_t first) {
        std::size_t c = claimed.load(std::memory_order_relaxed);
        if (c >= chunks || c >= first + ahead || !claimed.compare_exchange_weak(c, c + 1, std::memory_order_relaxed))
            return false;
        searchChunk(c);
        return true;
    };
    auto place = [&](std::size_t n) {
        unsigned int* path = m_Paths.data() + n * stride;
        for (unsigned int l = stride; l-- > 0;) {
            if (static_cast<unsigned int>(m_ppCount[l][path[l]]) < m_ppCapacity[l][path[l]])
                continue;
            const unsigned int found = search(view, itemFeatures(items[n]), path, l);
            LM_ASSERT(found != m_NoNode);
            static_cast<void>(found);
            break;
        }
        m_Places[n] = path[0];
        takePlace(path[0]);
    };

    m_pThreads->run([&](unsigned int worker) {
        if (worker != 0) {
            spinWait wait;
            while (claimed.load(std::memory_order_relaxed) < chunks) {
                if (claimNext(placed.load(std::memory_order_acquire)))
                    wait.reset();
                else
                    wait.pause();
            }
            return;
        }
        for (std::size_t c = 0; c < chunks; ++c) {
            // While the chunk is being searched elsewhere, search one further ahead.
            bool searched = m_pChunkDone[c].load(std::memory_order_acquire) == pass;
            for (unsigned int pauses = 0; !searched && pauses < m_TakeOverPauses;) {
                if (!claimNext(c)) {
                    cpuPause();
                    ++pauses;
                }
                searched = m_pChunkDone[c].load(std::memory_order_acquire) == pass;
            }
            const std::size_t end = std::min(count, (c + 1) * m_SearchChunk);
            if (searched) {
                for (std::size_t n = c * m_SearchChunk; n < end; ++n)
                    place(n);
            } else {
                // The helper's results for this chunk are left alone when they come.
                unsigned int path[m_MaxLevels + 1];
                for (std::size_t n = c * m_SearchChunk; n < end; ++n) {
                    m_Places[n] = search(view, itemFeatures(items[n]), path, m_uLevels);
                    LM_ASSERT(m_Places[n] != m_NoNode);
                    takePlace(m_Places[n]);
                }
            }
            placed.store(c + 1, std::memory_order_release);
        }
    });
}

// The counts of the place and of the nodes above it; a node that has filled is
// marked full for the searches that follow.
template <typename F, typename T>
void hierarchicSom<F, T>::takePlace(unsigned int place)
{
    const unsigned int x = place % m_pWidth[0];
    const unsigned int y = place / m_pWidth[0];
    for (unsigned int l = 0; l <= m_uLevels; ++l) {
        const unsigned int r = y >> l, c = x >> l;
        const unsigned int n = r * m_pWidth[l] + c;
        if (static_cast<unsigned int>(++m_ppCount[l][n]) < m_ppCapacity[l][n])
            continue;
        std::uint8_t* rooms = m_BlockRoom.data() + m_BlockNodeOffset[l] / m_Lanes;
        if (l < m_uLevels)
            clearRoom(rooms[(r >> 1) * m_pWidth[l + 1] + (c >> 1)], (r & 1) * 2 + (c & 1));
        else
            clearRoom(rooms[n / m_Lanes], n % m_Lanes);
    }
}

// Every item's place and the prototype of its place: the item's first dims components
// with the item's weight. Each place holds at most one item, so items are independent.
template <typename F, typename T>
void hierarchicSom<F, T>::writeItems(unsigned int dims)
{
    std::vector<T>& items = *m_pData;
    const unsigned int width = m_pWidth[0];
    forRanges(items.size(), m_MinRange, [&](std::size_t begin, std::size_t end) {
        for (std::size_t n = begin; n < end; ++n) {
            const unsigned int place = m_Places[n];
            const F* features = itemFeatures(items[n]);
            setItemPlace(items[n], place % width, place / width);
            F* proto = m_pppNet[0] + std::size_t(place) * m_uFeatureSize;
            for (unsigned int k = 0; k < dims; ++k)
                proto[k] = F(m_Weigth) * features[k];
            m_pWeight[place] = m_Weigth;
        }
    });
}

// The upper levels' prototypes (each the mean of the four below it) and the search
// copy of every level, level by level from the bottom: the rows of level l+1 and the
// blocks of level l read only level l, so they share one parallel step.
template <typename F, typename T>
void hierarchicSom<F, T>::updateLevels()
{
    for (unsigned int l = 0; l <= m_uLevels; ++l) {
        const std::size_t rows = l < m_uLevels ? m_pHeight[l + 1] : 0;
        forRanges(rows + m_BlockCount[l], m_MinRange / 16, [&](std::size_t begin, std::size_t end) {
            if (begin < rows)
                averageRows(l, begin, std::min(end, rows));
            if (end > rows)
                copyBlocks(l, begin > rows ? begin - rows : 0, end - rows);
        });
    }
}

// Lays the prototypes of level l out for the searches of the next pass: a block of
// four nodes, component by component, so that one vector load gives the same
// component of four candidates. Below the top a block holds the children of one
// upper node; on the top level four consecutive nodes.
template <typename F, typename T>
void hierarchicSom<F, T>::copyBlocks(unsigned int l, std::size_t begin, std::size_t end)
{
    const unsigned int dims = m_uDims;
    const std::size_t stride = std::size_t(m_Lanes) * dims;
    const F* net = m_pppNet[l];
    float* blocks = m_BlockNet.data() + m_BlockOffset[l];
    const unsigned int* nodes = m_BlockNodes.data() + m_BlockNodeOffset[l];
    for (std::size_t b = begin; b < end; ++b) {
        float* out = blocks + b * stride;
        for (unsigned int s = 0; s < m_Lanes; ++s) {
            const unsigned int n = nodes[b * m_Lanes + s];
            const F* proto = n == m_NoNode ? nullptr : net + std::size_t(n) * m_uFeatureSize;
            for (unsigned int k = 0; k < dims; ++k)
                out[k * m_Lanes + s] = proto ? proto[k] : F(0);
        }
    }
}

// The radius shrinks linearly from its starting value, by 1/m_UpdateDiv of it per pass, less one
// place and cut to a whole number. It never falls below 1, so a place is always averaged with at
// least its direct neighbours.
template <typename F, typename T>
void hierarchicSom<F, T>::updateRadius(unsigned int pass)
{
    const F s = F(1) + F(pass) * (F(-1) / m_UpdateDiv);
    m_iRadiusX = static_cast<int>(s * m_fRadius0X - F(1));
    m_iRadiusY = static_cast<int>(s * m_fRadius0Y - F(1));
    if (m_iRadiusX <= 0)
        m_iRadiusX = 1;
    if (m_iRadiusY <= 0)
        m_iRadiusY = 1;
}

template <typename F, typename T>
bool hierarchicSom<F, T>::smooth()
{
    const unsigned int width = m_pWidth[0];
    const unsigned int height = m_pHeight[0];
    const std::uint64_t padX = std::uint64_t(width) + 2 * std::uint64_t(m_iRadiusX);
    const std::uint64_t padY = std::uint64_t(height) + 2 * std::uint64_t(m_iRadiusY);
    const std::uint64_t tableCells = (padX + 1) * (padY + 1);
    if (padX * padY > std::numeric_limits<std::uint32_t>::max())
        return false;
    try {
        m_ppFeatureIntegral.resize(tableCells * m_uDims);
        m_pWeightIntegral.resize(tableCells);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    buildIntegrals(static_cast<unsigned int>(padX), static_cast<unsigned int>(padY));

    // Box of place (x, y): padded columns x .. x+2rx and rows y .. y+2ry.
    const std::size_t stride = padX + 1;
    const unsigned int dims = m_uDims;
    const unsigned int boxX = 2 * m_iRadiusX + 1;
    const unsigned int boxY = 2 * m_iRadiusY + 1;
    F* net = m_pppNet[0];
    forRanges(height, m_MinRange / width + 1, [&](std::size_t rowBegin, std::size_t rowEnd) {
        for (std::size_t y = rowBegin; y < rowEnd; ++y) {
            for (unsigned int x = 0; x < width; ++x) {
                const std::size_t a = y * stride + x;
                const std::size_t b = y * stride + x + boxX;
                const std::size_t c = (y + boxY) * stride + x;
                const std::size_t d = (y + boxY) * stride + x + boxX;
                const std::int64_t weight =
                    m_pWeightIntegral[d] - m_pWeightIntegral[b] - m_pWeightIntegral[c] + m_pWeightIntegral[a];
                const F w = F(weight);
                const F* fa = m_ppFeatureIntegral.data() + a * dims;
                const F* fb = m_ppFeatureIntegral.data() + b * dims;
                const F* fc = m_ppFeatureIntegral.data() + c * dims;
                const F* fd = m_ppFeatureIntegral.data() + d * dims;
                F* proto = net + (std::size_t(y) * width + x) * m_uFeatureSize;
                for (unsigned int k = 0; k < dims; ++k)
                    proto[k] = (fd[k] - fb[k] - fc[k] + fa[k]) / w;
            }
        }
    });
    return true;
}

// Summed-area tables over the map extended by the radius on every side with
// wrap-around, with a leading zero row and column: entry (r, c) is the sum over
// padded rows < r and columns < c. Each row is accumulated left to right and added
// to the row above, so the order of the float additions is fixed; rows are summed on
// their own first, then added downwards column by column, which performs the same
// additions on the same values.
template <typename F, typename T>
void hierarchicSom<F, T>::buildIntegrals(unsigned int padX, unsigned int padY)
{
    const unsigned int width = m_pWidth[0];
    const unsigned int height = m_pHeight[0];
    const unsigned int dims = m_uDims;
    const std::size_t stride = std::size_t(padX) + 1;
    const F* net = m_pppNet[0];
    F* table = m_ppFeatureIntegral.data();
    std::int64_t* weights = m_pWeightIntegral.data();

    std::vector<unsigned int> column(padX);
    for (unsigned int px = 0; px < padX; ++px)
        column[px] = wrap(std::int64_t(px) - m_iRadiusX, width);

    std::fill(table, table + stride * dims, F(0));
    std::fill(weights, weights + stride, 0);
    const std::size_t rowCells = stride * (dims + 1);
    forRanges(padY, m_MinRange / rowCells + 1, [&](std::size_t rowBegin, std::size_t rowEnd) {
        std::vector<F> rowSum(dims);
        for (std::size_t py = rowBegin; py < rowEnd; ++py) {
            const unsigned int y = wrap(std::int64_t(py) - m_iRadiusY, height);
            F* row = table + (py + 1) * stride * dims;
            std::int64_t* weightRow = weights + (py + 1) * stride;
            std::fill(rowSum.begin(), rowSum.end(), F(0));
            std::fill(row, row + dims, F(0));
            weightRow[0] = 0;
            std::int64_t weightSum = 0;
            for (unsigned int px = 0; px < padX; ++px) {
                const std::size_t place = std::size_t(y) * width + column[px];
                const F* proto = net + place * m_uFeatureSize;
                F* out = row + std::size_t(px + 1) * dims;
                for (unsigned int k = 0; k < dims; ++k) {
                    rowSum[k] += proto[k];
                    out[k] = rowSum[k];
                }
                weightSum += m_pWeight[place];
                weightRow[px + 1] = weightSum;
            }
        }
    });
    // Down the columns: entry = entry above + the row's own sum. The weights are
    // spread over the same ranges as one more stretch of columns.
    const std::size_t floats = stride * dims;
    forRanges(floats + stride, m_MinRange / padY + 1, [&](std::size_t begin, std::size_t end) {
        const std::size_t floatEnd = std::min(end, floats);
        for (std::size_t py = 0; py < padY; ++py) {
            const F* above = table + py * floats;
            F* row = table + (py + 1) * floats;
            for (std::size_t i = begin; i < floatEnd; ++i)
                row[i] = above[i] + row[i];
        }
        if (end <= floats)
            return;
        const std::size_t weightBegin = begin > floats ? begin - floats : 0;
        const std::size_t weightEnd = end - floats;
        for (std::size_t py = 0; py < padY; ++py) {
            const std::int64_t* above = weights + py * stride;
            std::int64_t* row = weights + (py + 1) * stride;
            for (std::size_t i = weightBegin; i < weightEnd; ++i)
                row[i] = above[i] + row[i];
        }
    });
}

// Rows rowBegin .. rowEnd-1 of level l+1.
template <typename F, typename T>
void hierarchicSom<F, T>::averageRows(unsigned int l, std::size_t rowBegin, std::size_t rowEnd)
{
    const unsigned int dims = m_uDims;
    const unsigned int width = m_pWidth[l];
    const unsigned int height = m_pHeight[l];
    const F* below = m_pppNet[l];
    F* upper = m_pppNet[l + 1];
    for (unsigned int r = static_cast<unsigned int>(rowBegin); r < rowEnd; ++r) {
        const unsigned int r0 = 2 * r;
        const unsigned int r1 = 2 * r + 1 < height ? 2 * r + 1 : 2 * r;
        for (unsigned int c = 0; c < m_pWidth[l + 1]; ++c) {
            const unsigned int c0 = 2 * c;
            const unsigned int c1 = 2 * c + 1 < width ? 2 * c + 1 : 2 * c;
            const F* p00 = below + (std::size_t(r0) * width + c0) * m_uFeatureSize;
            const F* p01 = below + (std::size_t(r0) * width + c1) * m_uFeatureSize;
            const F* p10 = below + (std::size_t(r1) * width + c0) * m_uFeatureSize;
            const F* p11 = below + (std::size_t(r1) * width + c1) * m_uFeatureSize;
            F* out = upper + (std::size_t(r) * m_pWidth[l + 1] + c) * m_uFeatureSize;
            for (unsigned int k = 0; k < dims; ++k)
                out[k] = (p00[k] + p01[k] + p10[k] + p11[k]) / F(4);
        }
    }
}

// The member definitions are in this source file, so the map can be linked only for the item types
// listed here.
template class hierarchicSom<float, refPtr<sortImage>>;
template class hierarchicSom<float, refPtr<controllerImage>>;
template class hierarchicSom<float, node>;

} // namespace lumetra
