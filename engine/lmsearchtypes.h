#ifndef LUMETRA_LMSEARCHTYPES_H
#define LUMETRA_LMSEARCHTYPES_H

#include "lmrefptr.h"

#include <map>
#include <vector>

namespace lumetra {

// Which part of the feature vector a search target is compared on, and how.
// A fixed underlying type: callers may pass other values, which compare like samples.
enum target_type : int {
    sampleTarget = 0, // all 99 components, squared differences
    sketchTarget = 1, // colour layout and histogram (edges skipped), squared differences
    colorTarget = 2,  // histogram only, fourth powers
};

// What a sort of the sorter came to.
enum class sortResult {
    failed = 0,            // failed or aborted; the records keep the places they had
    sorted = 1,
    sortedDespiteAbort = 2 // sorted completely, but an abort came during the last pass
};

// A result list: ascending distance. std::multimap inserts a new key after all equal
// keys, which gives the arrival order among equal distances that the searchers rely on.
template <typename T>
using resultMap = std::multimap<float, refPtr<T>>;

// The engine's growable array of records.
template <typename T>
using refPtrArray = std::vector<refPtr<T>>;

} // namespace lumetra

#endif
