#ifndef TAVELIN_WORKERTARGET_H
#define TAVELIN_WORKERTARGET_H

#include "lmimage.h"
#include "lmrefptr.h"
#include "lmsearchtypes.h"
#include "lmsorter.h"

#include <cstddef>
#include <vector>

// What the worker's jobs fill and sort: the canvas model implements it, and the worker
// knows no more of the model than this. Every call comes from the worker's thread (the
// records of an internet load from its download thread) and takes the locks it needs
// itself; the calls return without waiting for the model's thread.
class workerTarget {
public:
    virtual ~workerTarget() = default;

    // A plain load starts: the list of all images is emptied, with room for n.
    virtual void startList(unsigned int n) = 0;
    // Appends a record (handed over as its only reference) to the list of all images;
    // the list's new length.
    virtual std::size_t appendToList(lumetra::refPtr<lumetra::controllerImage>&& record) = 0;
    // Appends records in their order (handed over as their only references; the
    // batch is left empty); the list's new length.
    virtual std::size_t appendToList(std::vector<lumetra::refPtr<lumetra::controllerImage>>& records) = 0;
    // A plain folder load delivered its last record: the list's name, date and size
    // orders are made here, off the model's thread.
    virtual void listComplete() = 0;
    // A similarity load starts: the ranking is emptied and keeps the best n from now on.
    virtual void startRanking(unsigned int n) = 0;
    // Ranks a record (its only reference), which is kept if it is among the best.
    virtual void rank(lumetra::refPtr<lumetra::controllerImage>&& record) = 0;
    // Sorts the map of the list of all images; a running sort ends early on abortSort().
    virtual lumetra::sortResult sortMap() = 0;
    virtual void abortSort() = 0;
    // The worker went idle (or ended): whoever waits for that wakes.
    virtual void workerIdle() = 0;

protected:
    workerTarget() = default;
    workerTarget(const workerTarget&) = default;
    workerTarget& operator=(const workerTarget&) = default;
};

#endif
