#ifndef TAVELIN_INTERNETQUERYTHREAD_H
#define TAVELIN_INTERNETQUERYTHREAD_H

#include "internet/synchttp.h"

#include <QString>
#include <QThread>

class QMutex;
class internetSearchService;

// Fetches one result page of a service on its own thread and appends its results to
// the service's queue (under the dispatcher's lock). Reused for successive pages:
// the dispatcher sets the start and starts it again. The services differ only in the
// request and the reader (internetSearchService); fetchPage() is the page's whole
// way, and the first page of a search takes it too, on the caller's thread.
class internetQueryThread : public QThread {
public:
    static constexpr int m_TimeoutMs = SyncHTTP::m_DefaultTimeoutMs;

    // What fetching one page came to.
    struct pageOutcome {
        bool fetched = false; // false: nothing was read (failed, timed out or aborted)
        bool aborted = false;
        bool timedOut = false;
        int httpErrorCode = 0;
        QString errorText;
        QString path; // of the request, for the log
        unsigned int appended = 0;
    };

    // Fetches the page of perPage results from start with every request's size limit
    // and time-out and reads it into the service's queue under lock (none: no other
    // thread reads the queue). totalValid and total, where given, receive the
    // service's total. The caller logs a failure (logFailedRequest()), with its text.
    static pageOutcome fetchPage(internetSearchService& service, unsigned int start, unsigned int perPage,
                                 bool firstPage, int timeoutMs, const SyncHTTP::abortCheck& abort, QMutex* lock,
                                 bool* totalValid = nullptr, unsigned int* total = nullptr);

    // service and lock must outlive the thread.
    internetQueryThread(internetSearchService& service, QMutex* lock) : m_Service(service), m_pLock(lock) {}

    // 1-based position of the first result of the page.
    void setStartResult(unsigned int start) { m_uStart = start; }
    void setPerPage(unsigned int perPage) { m_uPerPage = perPage; }
    void setTimeout(int ms) { m_iTimeoutMs = ms; }
    // Escape ends a page that is still loading.
    void setAbortCheck(SyncHTTP::abortCheck check) { m_AbortCheck = std::move(check); }

    // Of the last run: error is set unless the page was fetched; the HTTP error code is
    // non-zero for a failed or timed-out request.
    bool hasError() const { return !m_Outcome.fetched; }
    bool timedOut() const { return m_Outcome.timedOut; }
    int httpErrorCode() const { return m_Outcome.httpErrorCode; }
    QString httpErrorText() const { return m_Outcome.errorText; }
    // Results the page added to the queue.
    unsigned int appended() const { return m_Outcome.appended; }

    // The keyword as the services take it: letters, digits, "-", ".", "_", "~" and "+"
    // as they are (the worker has made blanks plus signs), every other character
    // percent-encoded from its UTF-8 bytes.
    static QString encodeKeyword(const QString& keyword);
    // The warning of a page request that failed (not one that was aborted), its
    // address redacted.
    static void logFailedRequest(const QString& base, const QString& pathAndQuery, const QString& error);

protected:
    void run() override;

private:
    internetSearchService& m_Service;
    QMutex* m_pLock;
    unsigned int m_uStart = 1;
    unsigned int m_uPerPage = 0;
    int m_iTimeoutMs = m_TimeoutMs;
    SyncHTTP::abortCheck m_AbortCheck;
    pageOutcome m_Outcome;
};

#endif
