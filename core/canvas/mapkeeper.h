#ifndef TAVELIN_MAPKEEPER_H
#define TAVELIN_MAPKEEPER_H

#include "canvas/canvasimages.h"
#include "lmsearchtypes.h"
#include "lmsorter.h"

#include <QString>

#include <mutex>

// The canvas's similarity map as it stays put: the arrangement of a folder set is
// remembered in the cache folder (rememberedMap) after every sort, and the next
// arrangement of the same folders starts from it. Nothing changed: the remembered map
// is shown as it was, without a sort. Photos added, removed or changed: the others
// keep their cells, the new ones are placed next to the photos they are most alike
// (sorter::arrange), removed ones leave their cells free. A whole new sort only when
// asked for, when more than a third of the photos changed, or when no usable map is
// remembered (a damaged file is reported and sorted over).
//
// The model sets the request on its thread before it queues the sort; the worker runs
// arrange() with a copy of it.
class mapKeeper {
public:
    // More than this share of photos added or removed: sorted anew.
    static constexpr double m_dResortShare = 1.0 / 3.0;

    struct request {
        // The remembered map of the folder set shown; empty: nothing is remembered (an
        // internet search, a disk search's results, no cache).
        QString file;
        // Sort anew, whatever is remembered.
        bool full = false;
        // The canvas changed its shape: the kept map takes the shape a sort would give.
        bool fit = false;
    };
    enum class how { None, Sorted, Kept, Placed, Failed };
    // What the last arrangement did.
    struct report {
        how done = how::None;
        // Photos placed into the kept map, and remembered ones gone.
        unsigned int added = 0;
        unsigned int removed = 0;
        // Why the remembered map was not used, when it was not.
        QString why;
    };

    void setRequest(const request& r);
    // On the worker's thread: lays out the records of the list of all images through
    // the sorter (which works on that list) and remembers the result.
    lumetra::sortResult arrange(lumetra::sorter<lumetra::controllerImage>& sorter, canvasImages& images);
    report lastReport() const;

private:
    mutable std::mutex m_mutex;
    request m_request;
    report m_report;
};

#endif
