#include "thumbs/copycheck.h"

#include "copyverifier.h"
#include "thumbs/copypixels.h"

#include <QDebug>

#include <algorithm>
#include <thread>

namespace {

// The pixel check of a candidate pair: both files decoded again, as they are now; a
// file gone, unreadable or changed since it was read is left out with a warning.
lumetra::copyGroups::checkResult checkPair(const QFileInfo& a, const QFileInfo& b, unsigned int transform)
{
    lumetra::copyGroups::checkResult r;
    QString problem;
    // A thread checks the pairs of one first picture in a row: it stays decoded.
    thread_local QString lastPath;
    thread_local lumetra::greyPlane last;
    if (lastPath != a.absoluteFilePath() || last.empty()) {
        last = copyPixels::load(a, &problem);
        lastPath = a.absoluteFilePath();
    }
    const lumetra::greyPlane& pa = last;
    if (pa.empty()) {
        qWarning().noquote() << "Find Duplicates leaves out" << a.absoluteFilePath() + ":" << problem;
        r.aUsable = false;
        return r;
    }
    const lumetra::greyPlane pb = copyPixels::load(b, &problem);
    if (pb.empty()) {
        qWarning().noquote() << "Find Duplicates leaves out" << b.absoluteFilePath() + ":" << problem;
        r.bUsable = false;
        return r;
    }
    lumetra::copyVerifier::result check = lumetra::copyVerifier::verify(pa, pb, transform);
    // The descriptor's turn can be wrong for a picture of little structure: when the
    // structure does not match at all, the other flips and turns are tried.
    for (unsigned int t = 0; t < lumetra::copyDescriptor::m_uTransforms && check.structure < 0.5f; ++t)
        if (t != transform)
            check = lumetra::copyVerifier::verify(pa, pb, t);
    r.copy = check.copy;
    return r;
}

} // namespace

lumetra::copyGroups::kinds copyCheck::run(const request& r, const lumetra::abortFlag* abort)
{
    const std::vector<QFileInfo>& files = r.files;
    // Each decode holds two pictures of up to 12 MB: at most eight pairs at once.
    return lumetra::copyGroups::findKinds(
        r.descriptors, r.sizes, r.copyThreshold, std::max(r.copyThreshold, r.similarThreshold),
        [&files](std::size_t a, std::size_t b, unsigned int transform) { return checkPair(files[a], files[b], transform); },
        abort, std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
}
