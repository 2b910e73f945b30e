#ifndef LUMETRA_COPYGROUPS_H
#define LUMETRA_COPYGROUPS_H

#include "copydescriptor.h"
#include "lmabortflag.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra {

// Groups the copies among a set of pictures by their copy descriptors: two pictures
// whose distance is at most the threshold are copies, and a group is everything
// linked by copies (so a crop and a framed copy of one photograph meet through the
// photograph). Only groups of two or more are returned.
//
// Every pair is compared, on all cores: for n pictures about n * n / 2 comparisons
// of a few hundred words each (a second for 10,000 pictures on one core).
class copyGroups {
public:
    // Copies of the edits the descriptor is made for (scaling, strong recompression,
    // crops to half the area, flips and turns, a frame, brightness and grey) lie
    // below it; two shots of one burst, a small move of the frame apart, lie above.
    static constexpr float m_fDefaultThreshold = 0.08f;

    // The groups of indices into descriptors: each group ordered by size (bytes,
    // given per picture) from the largest, ties by index; groups with more members
    // first, then by their first index. Empty when aborted (the flag may be null).
    // threads 0: as many as the machine has, fewer for small sets.
    static std::vector<std::vector<std::size_t>> find(const std::vector<copyDescriptor>& descriptors,
                                                      const std::vector<std::uint64_t>& sizes, float threshold,
                                                      const abortFlag* abort, unsigned int threads = 0);
};

} // namespace lumetra

#endif
