#ifndef TAVELIN_INTERNETSEARCHSERVICE_H
#define TAVELIN_INTERNETSEARCHSERVICE_H

#include <QString>

class QIODevice;
class QMutex;

// What the two image search services differ in, for the one page loop that serves
// both (internetLoad's first page, internetQueryDispatcher and internetQueryThread
// for the further ones): where a page of results is asked for, how it is read, and
// the result queue it fills. The query and the service's id or key are fixed at
// construction.
//
// The query threads share one service: requestPath() reads only what construction
// fixed, readPage() appends under the lock it is given, and queued() and cutTo() are
// called with that lock held or while no thread runs.
class internetSearchService {
public:
    virtual ~internetSearchService() = default;

    // scheme://host[:port] of the search requests.
    virtual QString base() const = 0;
    // The path and query of the page of perPage results from the 1-based start; the
    // first page of a search may be asked for differently from the further ones.
    virtual QString requestPath(unsigned int start, unsigned int perPage, bool firstPage) const = 0;
    // Reads one fetched page into the queue (under lock when one is given) and answers
    // the number of results appended. totalValid and total, where given, receive the
    // service's total when the page states it as a number.
    virtual unsigned int readPage(QIODevice* page, QMutex* lock, bool* totalValid = nullptr,
                                  unsigned int* total = nullptr) = 0;
    // Results in the queue, and the queue cut to its first n.
    virtual unsigned int queued() const = 0;
    virtual void cutTo(unsigned int n) = 0;
};

#endif
