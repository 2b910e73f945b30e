/*
 * Keeps a set of query threads supplied with pages from an event loop on the dispatcher's own
 * thread. run() starts one page on each thread; every finished() comes back as a queued call to
 * childFinished(), which records the result and either starts that thread on the next page or,
 * once none is running, ends the loop. The result queue is read here under m_Lock, which the query
 * threads are given too.
 */
#include "internet/internetquerydispatcher.h"

#include "base/threadhandoff.h"
#include "internet/internetsearchservice.h"

#include <QEventLoop>
#include <QMutexLocker>

#include <algorithm>

internetQueryDispatcher::~internetQueryDispatcher()
{
    // Destroying a QThread that still runs is fatal, and run() uses m_QueryThreads, so the
    // dispatcher must end before its children.
    wait();
    for (const auto& t : m_QueryThreads)
        t->wait();
}

void internetQueryDispatcher::run()
{
    // The caller reads the outcome after waiting for this thread (a QThread first).
    const handoffReleaseOnExit handOver(static_cast<QThread*>(this));
    if (m_uNumThreads == 0 || m_uWanted == 0 || m_uPerPage == 0)
        return;
    m_bAborted = m_bFailed = m_bDry = false;
    m_strError.clear();
    m_uPagesRequested = 0;
    // wanted / per page + 1 pages in all; the first one was fetched by the caller.
    m_uPageBudget = m_uWanted / m_uPerPage;

    const unsigned int k = std::min(m_uNumThreads, m_uWanted);
    while (m_QueryThreads.size() < k) {
        m_QueryThreads.push_back(std::make_unique<internetQueryThread>(m_Service, &m_Lock));
        m_QueryThreads.back()->setPerPage(m_uPerPage);
    }
    // Threads kept from an earlier run with a larger k count as not running.
    m_Running.assign(m_QueryThreads.size(), false);

    QEventLoop loop;
    QObject context; // lives on this thread, so childFinished runs here
    {
        const QMutexLocker locker(&m_Lock);
        m_pLoop = &loop;
        // With 20 results queued and 20 per page, the threads get starts 21, 41 and so on.
        m_uNextStart = m_Service.queued() + 1;
        for (unsigned int i = 0; i < k; ++i) {
            internetQueryThread* t = m_QueryThreads[i].get();
            t->setAbortCheck(m_AbortCheck);
            t->setTimeout(m_iTimeoutMs);
            // Queued, so a page that ends early is handled only inside loop.exec(), where quit()
            // takes effect. The connection dies with context, so a later run does not connect
            // twice.
            connect(t, &QThread::finished, &context, [this, i] { childFinished(i); }, Qt::QueuedConnection);
            startPage(i);
        }
    }
    loop.exec();
    for (const auto& t : m_QueryThreads)
        t->wait();
    const QMutexLocker locker(&m_Lock);
    m_pLoop = nullptr;
}

void internetQueryDispatcher::startPage(unsigned int index)
{
    internetQueryThread* t = m_QueryThreads[index].get();
    t->setStartResult(m_uNextStart);
    m_uNextStart += m_uPerPage;
    ++m_uPagesRequested;
    m_Running[index] = true;
    t->start();
}

void internetQueryDispatcher::childFinished(unsigned int index)
{
    const QMutexLocker locker(&m_Lock);
    handoffAcquire(m_QueryThreads[index].get());
    m_Running[index] = false;
    if (!m_bAborted && m_AbortCheck)
        m_bAborted = m_AbortCheck();
    const internetQueryThread* t = m_QueryThreads[index].get();
    if (m_bAborted) {
        // A page ended by the abort is no failure of the service.
    } else if (t->hasError() || t->httpErrorCode() != 0) {
        // Several pages may fail; the text of the first one handled is kept.
        if (!m_bFailed)
            m_strError = t->httpErrorText();
        m_bFailed = true;
    } else if (t->appended() == 0) {
        m_bDry = true;
    }
    const bool more = m_Service.queued() < m_uWanted && !m_bAborted && !m_bFailed && !m_bDry &&
                      m_uPagesRequested < m_uPageBudget;
    if (more) {
        startPage(index);
        return;
    }
    if (std::none_of(m_Running.begin(), m_Running.end(), [](bool running) { return running; }))
        m_pLoop->quit();
}
