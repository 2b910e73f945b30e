#ifndef TAVELIN_INTERNETQUERYDISPATCHER_H
#define TAVELIN_INTERNETQUERYDISPATCHER_H

#include "internet/internetquerythread.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>
#include <vector>

class QEventLoop;

// Fetches the further result pages of a search in parallel: up to the number of
// threads page requests at once (starts advanced by the page size from the results
// already queued), each finished thread started again with the next page while fewer
// than the wanted results are queued. Runs on its own thread; the caller starts it and
// waits.
//
// It stops asking for pages when a request fails or times out (the search fails with
// that request's text; running requests finish), on abort, when the wanted number is
// queued, after a page that added no result, or after wanted / page size + 1 pages in
// all (the first page included): a service whose total is missing or wrong cannot keep
// it paging for ever.
//
// The service (internetSearchService) makes the requests and reads the pages into its
// queue; the dispatcher's lock guards that queue while the threads run.
class internetQueryDispatcher : public QThread {
    Q_OBJECT
public:
    // service must outlive the dispatcher.
    explicit internetQueryDispatcher(internetSearchService& service) : m_Service(service) {}
    ~internetQueryDispatcher() override;

    void setNumThreads(unsigned int n) { m_uNumThreads = n; }
    void setWanted(unsigned int n) { m_uWanted = n; }
    void setPerPage(unsigned int n) { m_uPerPage = n; }
    void setAbortCheck(SyncHTTP::abortCheck check) { m_AbortCheck = std::move(check); }
    // Of every page request (5 seconds unless set).
    void setTimeout(int ms) { m_iTimeoutMs = ms; }

    bool failed() const { return m_bFailed; }
    bool aborted() const { return m_bAborted; }
    QString errorText() const { return m_strError; }

protected:
    void run() override;

private:
    void childFinished(unsigned int index);
    void startPage(unsigned int index);

    internetSearchService& m_Service;
    QMutex m_Lock; // guards the service's result queue and the state of a run
    std::vector<std::unique_ptr<internetQueryThread>> m_QueryThreads;
    std::vector<bool> m_Running;
    unsigned int m_uNumThreads = 2;
    unsigned int m_uWanted = 0;
    unsigned int m_uPerPage = 0;
    unsigned int m_uNextStart = 1;
    unsigned int m_uPagesRequested = 0;
    unsigned int m_uPageBudget = 0;
    int m_iTimeoutMs = internetQueryThread::m_TimeoutMs;
    SyncHTTP::abortCheck m_AbortCheck;
    bool m_bAborted = false;
    bool m_bFailed = false;
    bool m_bDry = false; // a page added nothing
    QString m_strError;
    QEventLoop* m_pLoop = nullptr;
};

#endif
