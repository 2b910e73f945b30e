#ifndef TAVELIN_INTERNETQUERYTHREAD_H
#define TAVELIN_INTERNETQUERYTHREAD_H

#include "internet/synchttp.h"

#include <QString>
#include <QThread>

class QIODevice;
class QMutex;

// Fetches one result page of a service on its own thread and appends its results to
// the dispatcher's queue (under the dispatcher's lock). Reused for successive pages:
// the dispatcher sets the start and starts it again. The services differ only in the
// request and the reader (yahooImgSearchV1QueryThread, flickrImgSearchQueryThread).
class internetQueryThread : public QThread {
public:
    static constexpr int m_TimeoutMs = SyncHTTP::m_DefaultTimeoutMs;

    explicit internetQueryThread(QMutex* lock) : m_pLock(lock) {}

    // 1-based position of the first result of the page.
    void setStartResult(unsigned int start) { m_uStart = start; }
    void setPerPage(unsigned int perPage) { m_uPerPage = perPage; }
    void setTimeout(int ms) { m_iTimeoutMs = ms; }
    // Escape ends a page that is still loading.
    void setAbortCheck(SyncHTTP::abortCheck check) { m_AbortCheck = std::move(check); }

    // Of the last run: error is set unless the page was fetched; the HTTP error code is
    // non-zero for a failed or timed-out request.
    bool hasError() const { return m_bError; }
    bool timedOut() const { return m_bTimedOut; }
    int httpErrorCode() const { return m_iHttpErrorCode; }
    QString httpErrorText() const { return m_strHttpErrorText; }
    // Results the page added to the queue.
    unsigned int appended() const { return m_uAppended; }

    // The keyword as the services take it: letters, digits, "-", ".", "_", "~" and "+"
    // as they are (the worker has made blanks plus signs), every other character
    // percent-encoded from its UTF-8 bytes.
    static QString encodeKeyword(const QString& keyword);
    // The warning of a page request that failed (not one that was aborted), its
    // address redacted.
    static void logFailedRequest(const QString& base, const QString& pathAndQuery, const QString& error);

protected:
    void run() override;

    // scheme://host[:port] of the service, and the path and query of the page at start.
    virtual QString base() const = 0;
    virtual QString requestPath(unsigned int start) const = 0;
    // Reads the page, appending under lock; answers the number appended.
    virtual unsigned int readPage(QIODevice* page, QMutex* lock) = 0;

    unsigned int perPage() const { return m_uPerPage; }

private:
    QMutex* m_pLock;
    unsigned int m_uStart = 1;
    unsigned int m_uPerPage = 0;
    int m_iTimeoutMs = m_TimeoutMs;
    SyncHTTP::abortCheck m_AbortCheck;
    bool m_bError = true;
    bool m_bTimedOut = false;
    int m_iHttpErrorCode = 0;
    QString m_strHttpErrorText;
    unsigned int m_uAppended = 0;
};

#endif
