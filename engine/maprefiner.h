#ifndef LUMETRA_MAPREFINER_H
#define LUMETRA_MAPREFINER_H

#include "lmabortflag.h"

#include <cstdint>
#include <vector>

namespace lumetra {

// Improves an arrangement on the torus after the self-organising map, so that
// neighbours on the map are more alike.
//
// Method: Fast Linear Assignment Sorting (K. U. Barthel, N. Hezel, K. Jung, K. Schall,
// "Improved Evaluation and Generation of Grid Layouts using Distance Preservation
// Quality and Linear Assignment Sorting", Computer Graphics Forum 42(1), 2023). Each
// round smooths the map (every cell gets the Gaussian-weighted mean of the vectors
// around it, empty cells weighing nothing) and then, block by block of 5x5 or 6x6 cells,
// assigns the block's images to the block's cells so that the summed squared distance
// between each image and its cell's smoothed vector is least (an exact linear
// assignment, which may leave other cells of the block empty). The radius of the
// smoothing shrinks from round to round (m_Full), and each stage names its block
// side; the blocks move by a pseudo-random offset with a fixed seed, so the result
// depends on the input alone.
//
// The map's own measure decides at the end: when the refined arrangement does not
// have a smaller mean distance between 4-neighbours than the given one, the given
// one is kept. So a refinement is never worse by that measure.
class mapRefiner {
public:
    // The side of the square blocks of a round's assignments, unless a stage names its own.
    static constexpr unsigned int m_uBlockSide = 5;
    // The rounds: the radius starts at startRadius and shrinks by radiusFactor from
    // round to round while it is at least endRadius; every round runs passes block
    // assignments, each on a tiling of its own offset.
    // A stage may name the next one, which starts from its result.
    struct schedule {
        float startRadius;
        float radiusFactor;
        float endRadius;
        unsigned int passes;
        const schedule* next;
        unsigned int blockSide;
    };
    // After a whole new map: a quick cooling that brings the map's neighbourhoods into
    // order, then a slow one with two passes per round on blocks of 6x6 that stops at
    // radius 0.7 (on the 1,000-photo corpus DPQ16 0.9287; with a quick factor of 0.75,
    // blocks of 5x5 and an end at 0.5 in the slow stage 0.9280 for about 6 % more time).
    static constexpr schedule m_FullSlow{2.0f, 0.9f, 0.7f, 2, nullptr, 6};
    static constexpr schedule m_Full{2.0f, 0.7f, 0.5f, 1, &m_FullSlow, m_uBlockSide};
    // Around new items placed into a kept map: short, and at small radii only.
    static constexpr schedule m_Local{1.0f, 0.8f, 0.5f, 1, nullptr, m_uBlockSide};
    static constexpr std::uint32_t m_uSeed = 20270102u;

    // placesX x placesY cells; cells[i] = x + y * placesX of item i, all distinct;
    // features[i] points at the dims floats of item i. On return cells holds the
    // better arrangement. Returns true when it changed. An abort request (the flag may
    // be null) stops after the current round and keeps the given arrangement. threads
    // 0: one for small maps, all cores from 20,000 cells on; the result is the same
    // for any number.
    static bool refine(unsigned int placesX, unsigned int placesY, const std::vector<const float*>& features,
                       unsigned int dims, std::vector<std::uint32_t>& cells, const abortFlag* abort,
                       unsigned int threads = 0);

    // The same with the local schedule, and only in the blocks that hold an item with
    // movable[i] set: the rest of the map stays where it is. movable has one entry per
    // item.
    static bool refineAround(unsigned int placesX, unsigned int placesY, const std::vector<const float*>& features,
                             unsigned int dims, std::vector<std::uint32_t>& cells, const std::vector<char>& movable,
                             const abortFlag* abort, unsigned int threads = 0);

    // The mean over the items of the mean Euclidean distance to the items in their
    // occupied 4-neighbour cells on the torus (items without one do not count); 0
    // when no item has a neighbour.
    static double neighbourDistance(unsigned int placesX, unsigned int placesY, const std::vector<const float*>& features,
                                    unsigned int dims, const std::vector<std::uint32_t>& cells);
};

} // namespace lumetra

#endif
