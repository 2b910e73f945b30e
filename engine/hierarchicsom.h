#ifndef TAVELIN_HIERARCHICSOM_H
#define TAVELIN_HIERARCHICSOM_H

#include "lmabortflag.h"
#include "lmfeaturelayout.h"
#include "lmimage.h"
#include "lmrefptr.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class somThreads;
namespace somSearch {
struct searchView;
}

// A plain copy of one record for sorting in the background: the map works on these
// while the records themselves stay readable by the painting thread.
struct node {
    std::uint32_t m_uMapXPos = 0;
    std::uint32_t m_uMapYPos = 0;
    float m_Features[featureLayout::m_uSize] = {};
};

// Batch self-organising map on a torus of X x Y places. Every item gets a place of
// its own; the best free place is found top-down through a pyramid of coarser
// copies of the map instead of by comparing with every place.
//
// F is the float type of the prototypes (float), T the item type: refPtr<sortImage>,
// refPtr<controllerImage> or node.
//
// Use: construct, optionally registerCallback and setThreads, init, sort, destroy. The
// sort is driven from the caller's thread (callbacks run there) with helper threads of
// its own for the searches and table updates of each pass; the map is the same for
// any number of threads. Another thread may request the abort flag at any time.
template <typename F, typename T>
class hierarchicSom {
public:
    static constexpr unsigned int m_uFeatureSize = featureLayout::m_uSize;
    static constexpr unsigned int m_MaxIter = 26;
    // The radius shrinks by the share 1 / m_UpdateDiv of its start every pass.
    static constexpr F m_UpdateDiv = F(23.0);
    static constexpr F m_R0 = F(0.5);
    static constexpr int m_Weigth = 4;
    static constexpr int m_dx[9] = {0, 0, -1, 1, 0, -1, 1, -1, 1};
    static constexpr int m_dy[9] = {0, -1, 0, 0, 1, 1, 1, -1, -1};
    // Components used in pass i: the first colour layout coefficients of the three
    // channels, three more every pass, then colour layout and edges, then all of the
    // vector. Index m_MaxIter is read by the last pass.
    static constexpr unsigned int m_uLayoutDims = featureLayout::m_uColorLayoutLength;
    static constexpr unsigned int m_uLayoutAndEdgeDims = featureLayout::m_uHistogramStart;
    static constexpr unsigned int m_Dims[m_MaxIter + 1] = {
        0, 3, 3, 6, 9, 12, 15,                                      // passes 0-6
        m_uLayoutDims, m_uLayoutDims,                               // 7-8
        m_uLayoutAndEdgeDims, m_uLayoutAndEdgeDims, m_uLayoutAndEdgeDims, // 9-11
        m_uFeatureSize, m_uFeatureSize, m_uFeatureSize, m_uFeatureSize, m_uFeatureSize, // 12-26
        m_uFeatureSize, m_uFeatureSize, m_uFeatureSize, m_uFeatureSize, m_uFeatureSize,
        m_uFeatureSize, m_uFeatureSize, m_uFeatureSize, m_uFeatureSize, m_uFeatureSize};
    static constexpr unsigned int m_MaxLevels = 6;

    using callback = void (*)(void*);

    // Both pointers are kept only when data holds at least one item. abort may be
    // null; it is read at the start of every pass.
    hierarchicSom(std::vector<T>* data, const abortFlag* abort);
    ~hierarchicSom();

    hierarchicSom(const hierarchicSom&) = delete;
    hierarchicSom& operator=(const hierarchicSom&) = delete;

    // Called after every interval-th pass (0 is taken as 1).
    void registerCallback(callback fn, void* user, unsigned int interval);
    // Threads a sort works on: 0 (the default) all cores for maps large enough to gain
    // from them, one thread for small ones; n > 0 exactly n (at most m_MaxThreads).
    void setThreads(unsigned int threads) { m_uThreads = threads; }
    static constexpr unsigned int m_MaxThreads = 256;

    // Builds an X x Y map. False without items, with a zero side, with fewer places
    // than items, with a null record, with more places than 32-bit node tables can
    // index, or when memory runs out; nothing is kept then.
    bool init(unsigned int placesX, unsigned int placesY);
    // Runs all passes; true when all completed, false when aborted (the items keep
    // the places of the last completed pass) or when memory ran out. The abort flag
    // is only read, never cleared.
    bool sort();

    bool initialized() const { return m_bInitialized; }
    unsigned int mapPlacesX() const { return m_bInitialized ? m_pWidth[0] : 0; }
    unsigned int mapPlacesY() const { return m_bInitialized ? m_pHeight[0] : 0; }
    unsigned int levels() const { return m_uLevels; }

    // Number of levels above level 0 for a map of this many places.
    static unsigned int levelsFor(std::uint64_t places);

    // Chooses between the AVX2 search and the portable one, which give the same map;
    // returns whether the AVX2 search is in use (only where the processor has it).
    // For tests and benchmarks; the default is the fastest available.
    static bool useWideSearch(bool on);

private:
    using searchFunction = unsigned int (*)(const somSearch::searchView&, const float*, unsigned int*, unsigned int);

    bool runPasses();
    void dealloc();
    void allocate(unsigned int placesX, unsigned int placesY);
    void allocateBlocks();
    void resetPass();
    void assignItems(unsigned int pass);
    void searchInOrder(const somSearch::searchView& view, searchFunction search);
    void searchAhead(const somSearch::searchView& view, searchFunction search, unsigned int pass);
    void takePlace(unsigned int place);
    void writeItems(unsigned int dims);
    template <typename Range>
    void forRanges(std::size_t count, std::size_t minRange, Range&& range);
    void updateRadius(unsigned int pass);
    bool smooth();
    void buildIntegrals(unsigned int padX, unsigned int padY);
    void updateLevels();
    void averageRows(unsigned int level, std::size_t rowBegin, std::size_t rowEnd);
    void copyBlocks(unsigned int level, std::size_t begin, std::size_t end);

    std::vector<T>* m_pData = nullptr;
    unsigned int m_uLevels = 0;
    unsigned int m_uDims = 0;
    F m_fRadius0X = 0;
    F m_fRadius0Y = 0;
    int m_iRadiusX = 0;
    int m_iRadiusY = 0;
    std::vector<unsigned int> m_pWidth;
    std::vector<unsigned int> m_pHeight;
    std::vector<unsigned int> m_pSize;
    unsigned int m_uTotalSize = 0;
    std::vector<F> m_NetBlock;             // all prototypes, m_uFeatureSize floats per node
    std::vector<F*> m_pppNet;              // per level: first prototype of the level
    std::vector<std::vector<int>> m_ppCount;
    std::vector<std::vector<unsigned int>> m_ppCapacity;
    std::vector<std::vector<int>> m_ppColsUnder;
    std::vector<std::vector<int>> m_ppRowsUnder;
    std::vector<int> m_pWeight;
    std::vector<F> m_ppFeatureIntegral;    // m_uDims floats per cell of the padded table
    std::vector<std::int64_t> m_pWeightIntegral;
    // Search copy of the prototypes, four nodes per block, component-interleaved.
    std::vector<float> m_BlockNet;
    std::vector<unsigned int> m_BlockNodes; // node of every lane, or none
    std::vector<std::size_t> m_BlockOffset;
    std::vector<std::size_t> m_BlockNodeOffset;
    std::vector<unsigned int> m_BlockCount;
    std::vector<std::uint8_t> m_BlockRoom;      // per block: lanes whose node has room
    std::vector<std::uint8_t> m_BlockRoomEmpty; // the same at the start of a pass
    bool m_bInitialized = false;
    callback m_pCallback = nullptr;
    void* m_pCallbackUser = nullptr;
    unsigned int m_uCallbackInterval = 1;
    const abortFlag* m_pAbort = nullptr;
    unsigned int m_uThreads = 0;
    // For the length of a sort only: the helper threads, the place of every item in the
    // running pass and, with helpers, the nodes every search chose on each level
    // (m_uLevels + 1 per item) and per chunk of items the pass whose searches are done.
    std::unique_ptr<somThreads> m_pThreads;
    std::vector<unsigned int> m_Places;
    std::vector<unsigned int> m_Paths;
    std::unique_ptr<std::atomic<unsigned int>[]> m_pChunkDone;
};

extern template class hierarchicSom<float, refPtr<sortImage>>;
extern template class hierarchicSom<float, refPtr<controllerImage>>;
extern template class hierarchicSom<float, node>;

} // namespace lumetra

#endif
