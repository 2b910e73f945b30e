#ifndef TAVELIN_COPYCHECK_H
#define TAVELIN_COPYCHECK_H

#include "copydescriptor.h"
#include "copygroups.h"
#include "lmabortflag.h"

#include <QFileInfo>

#include <cstdint>
#include <vector>

// The copy groups and similar-shot groups of a set of files: the descriptors pick the
// candidate pairs (lumetra::copyGroups::findKinds), the files' pixels decide which are
// copies (copyPixels, lumetra::copyVerifier). Plain values in and out, so that it runs
// on any thread; the pairs are checked on all cores.
class copyCheck {
public:
    // What a check reads: per file its descriptor, its size in bytes and the file as it
    // was described (a file changed since is left out), and the two thresholds.
    struct request {
        std::vector<lumetra::copyDescriptor> descriptors;
        std::vector<std::uint64_t> sizes;
        std::vector<QFileInfo> files;
        float copyThreshold = lumetra::copyGroups::m_fDefaultThreshold;
        float similarThreshold = lumetra::copyGroups::m_fDefaultSimilarThreshold;
    };

    // The groups as indices into the request; empty when abort was requested (the
    // flag may be null). Files that cannot be used are warned about and left out.
    static lumetra::copyGroups::kinds run(const request& r, const lumetra::abortFlag* abort);
};

#endif
