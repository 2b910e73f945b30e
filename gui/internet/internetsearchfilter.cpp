/*
 * Decides from the dimensions alone whether a result is kept: orientation first, then size class.
 * A square picture fails both orientations.
 */
#include "internet/internetsearchfilter.h"

#include <cstdint>

namespace {

constexpr std::uint64_t m_SmallMaxSum = 400;
constexpr std::uint64_t m_LargeMinSum = 1400; // also the upper end of medium

} // namespace

bool internetSearchFilter::keeps(unsigned int width, unsigned int height) const
{
    if (orientation == 1 && !(width < height))
        return false;
    if (orientation == 2 && !(width > height))
        return false;
    // Widened to 64 bits so that two large values cannot wrap. A sum of 1400 passes as medium and
    // as large.
    const std::uint64_t s = std::uint64_t(width) + height;
    switch (size) {
    case 1: return s <= m_SmallMaxSum;
    case 2: return s > m_SmallMaxSum && s <= m_LargeMinSum;
    case 3: return s >= m_LargeMinSum;
    default: return true;
    }
}
