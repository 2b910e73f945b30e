#ifndef LUMETRA_COPYGROUPS_H
#define LUMETRA_COPYGROUPS_H

#include "copydescriptor.h"
#include "lmabortflag.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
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

    // Copies told from similar shots. Pairs within similarThreshold are similar;
    // those within copyThreshold are candidates, and check(a, b, transform) looks at
    // their pixels (transform: the flip or turn that makes b from a). Copy groups are
    // linked by checked copies; similar-shot groups by similar pairs, made of two or
    // more captures (a capture with its copies counts once), and list every member.
    // A picture the check finds unusable (gone, unreadable, changed) is in no group.
    // Ordered as find() orders them. check runs on up to checkThreads threads at once,
    // each taking every pair of one first picture a in turn.
    struct checkResult {
        bool copy = false;
        bool aUsable = true, bUsable = true;
    };
    using pairCheck = std::function<checkResult(std::size_t a, std::size_t b, unsigned int transform)>;
    struct kinds {
        std::vector<std::vector<std::size_t>> copies;
        std::vector<std::vector<std::size_t>> similar;
        std::vector<std::size_t> unusable;
        std::size_t checkedPairs = 0;
    };
    static constexpr float m_fDefaultSimilarThreshold = 0.16f;
    static kinds findKinds(const std::vector<copyDescriptor>& descriptors, const std::vector<std::uint64_t>& sizes,
                           float copyThreshold, float similarThreshold, const pairCheck& check,
                           const abortFlag* abort, unsigned int checkThreads = 0);

    // The pictures ranked by their copy distance to the nearest of the queries, best
    // first: (distance, index into candidates). Invalid candidates are left out;
    // equal distances keep the candidates' order.
    static std::vector<std::pair<float, std::size_t>> rank(const std::vector<copyDescriptor>& queries,
                                                           const std::vector<copyDescriptor>& candidates);
};

} // namespace lumetra

#endif
