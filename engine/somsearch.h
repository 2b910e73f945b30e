#ifndef TAVELIN_SOMSEARCH_H
#define TAVELIN_SOMSEARCH_H

#include <cstddef>
#include <cstdint>
#include <limits>

// The search of the map's passes: for one item, the free place of level 0 whose
// prototype is nearest, found top-down through the coarser levels. Kept apart from
// the map so that the vector code lives in one file; the map owns every table the
// search reads and hands them over in a searchView.
//
// Both searches give the same place for the same input on every machine: each lane
// sums its squared differences in component order, without fused multiply-adds.
namespace lumetra::somSearch {

// Marks a lane of a block that holds no node.
constexpr unsigned int m_NoNode = std::numeric_limits<unsigned int>::max();
// Nodes per block of the search copy: one vector of four floats per component.
constexpr unsigned int m_Lanes = 4;
// Blocks of the top level judged together; the top level is padded to whole batches.
constexpr unsigned int m_TopBatch = 4;

// The 3x3 neighbourhood in search order (m_dx, m_dy of the map).
constexpr int m_NeighbourDx[9] = {0, 0, -1, 1, 0, -1, 1, -1, 1};
constexpr int m_NeighbourDy[9] = {0, -1, 0, 0, 1, 1, 1, -1, -1};

// What the searches of one pass read: sizes and the blocked copy of the prototypes.
// Block b of level l below the top holds the children of node b of level l+1; the
// top level is cut into blocks of four consecutive nodes. blockRoom has one bit per
// lane whose node can still take an item; it is read with relaxed atomic loads, so one
// thread may clear bits while others search.
struct searchView {
    unsigned int levels;
    unsigned int dims;
    const unsigned int* width;
    const unsigned int* height;
    const float* blockNet;
    const std::size_t* blockOffset;
    const unsigned int* blockNodes;
    const std::size_t* blockNodeOffset;
    const unsigned int* blockCount;
    const std::uint8_t* blockRoom;
};

// The place (row * width + column of level 0) for an item's first v.dims components.
// path[l] receives the node chosen on level l (row * width + column of that level),
// path[0] the place; path holds v.levels + 1 entries. With from < v.levels only levels
// from .. 0 are searched again, below the node path[from + 1] of an earlier search:
// where the nodes chosen above are still free the choices there would be the same.
// from >= v.levels searches all levels. m_NoNode when the nodes below a node chosen
// above were all full (only while another thread takes places during the search);
// path then holds the levels searched so far.
unsigned int findPlacePortable(const searchView& v, const float* features, unsigned int* path, unsigned int from);
// The same with eight lanes per vector; only where wideAvailable() is true.
unsigned int findPlaceWide(const searchView& v, const float* features, unsigned int* path, unsigned int from);
// Whether the processor runs the wide search (AVX2). Safe during static initialisation.
bool wideAvailable();

} // namespace lumetra::somSearch

#endif
