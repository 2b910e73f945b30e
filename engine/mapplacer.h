#ifndef LUMETRA_MAPPLACER_H
#define LUMETRA_MAPPLACER_H

#include "lmabortflag.h"

#include <cstdint>
#include <vector>

namespace lumetra {

// Keeps a map as it was while items come and go: new items are placed next to the
// items they are most alike and the map is refined around them only; the cells of
// items that went stay free. Grows a map that has too little room by spreading its
// cells out evenly, so that every kept item keeps its neighbours.
//
// The results depend on the input alone, never on the number of threads.
class mapPlacer {
public:
    // The cell of an item that has none yet.
    static constexpr std::uint32_t m_uUnplaced = 0xffffffffu;
    // The radius of the smoothed map a new item is matched against: its own cell and
    // the ring around it count most.
    static constexpr float m_fMatchRadius = 1.0f;

    // placesX x placesY cells; cells[i] = x + y * placesX of item i, or m_uUnplaced;
    // the placed cells are distinct. Every unplaced item gets the free cell whose
    // smoothed neighbourhood is nearest its vector, or, when another new item took
    // that one, the nearest free cell to it that fits best; the best matches are placed
    // first. Then mapRefiner::refineAround moves the new items and those in their
    // blocks. False (cells unchanged) when the map has fewer free cells than unplaced
    // items, when the cells are no arrangement or on abort. threads as in mapRefiner.
    static bool place(unsigned int placesX, unsigned int placesY, const std::vector<const float*>& features,
                      unsigned int dims, std::vector<std::uint32_t>& cells, const abortFlag* abort,
                      unsigned int threads = 0);

    // Carries the placed cells of an X x Y map over to a newX x newY one: each cell to
    // its share of the sides (a wider map spreads the columns out, leaving free columns
    // between them, and so on). An item whose new cell another took goes to the free
    // cell nearest it (items in index order). False when a side is 0, when the new map
    // has fewer cells than placed items or when the cells are no arrangement.
    static bool regrid(unsigned int placesX, unsigned int placesY, unsigned int newX, unsigned int newY,
                       std::vector<std::uint32_t>& cells);
};

} // namespace lumetra

#endif
