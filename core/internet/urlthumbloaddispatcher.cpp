/*
 * Keeps a pool of loader threads busy until the result queue is used up. run starts up to the
 * allowed number of loaders and then waits in an event loop of its own; a loader's end arrives as
 * a queued call to childFinished, which books the outcome, delivers a good record and gives that
 * same loader the next result. The setters take no lock, so they belong before start(), and the
 * outcome is for reading after the run.
 */
#include "internet/urlthumbloaddispatcher.h"

#include "base/threadhandoff.h"
#include "internet/urlthumbloader.h"
#include "thumbs/thumbnail.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>

#include <algorithm>

urlThumbLoadDispatcher::urlThumbLoadDispatcher() = default;

urlThumbLoadDispatcher::~urlThumbLoadDispatcher()
{
    // The dispatcher's thread goes first because it is the one that starts loaders; after it has
    // ended, none can be started behind this loop's back. A QThread must not be destroyed while it
    // runs.
    wait();
    for (const auto& loader : m_Loaders)
        loader->wait();
}

// Setting one queue clears the other pointer, so testing m_pYahooResults is enough to choose the
// service elsewhere.
void urlThumbLoadDispatcher::setYahooResults(QQueue<yahooImgSearchV1Result>* results)
{
    m_pYahooResults = results;
    m_pFlickrResults = nullptr;
}

void urlThumbLoadDispatcher::setFlickrResults(QQueue<flickrImgSearchResult>* results)
{
    m_pFlickrResults = results;
    m_pYahooResults = nullptr;
}

bool urlThumbLoadDispatcher::queueEmpty() const
{
    return m_pYahooResults ? m_pYahooResults->isEmpty() : m_pFlickrResults->isEmpty();
}

bool urlThumbLoadDispatcher::dropQueuedPastDeadline()
{
    if (!m_Deadline.hasExpired())
        return false;
    const unsigned int waiting = unsigned(m_pYahooResults ? m_pYahooResults->size() : m_pFlickrResults->size());
    // An expired deadline with an empty queue still answers true but leaves the flag alone, as
    // nothing was lost; 3 queued results set it and add 3 to m_uFailed.
    if (waiting > 0)
        m_bDeadlinePassed = true;
    m_uFailed += waiting;
    if (m_pYahooResults)
        m_pYahooResults->clear();
    else
        m_pFlickrResults->clear();
    return true;
}

void urlThumbLoadDispatcher::run()
{
    // The caller reads the outcome after waiting for this thread (a QThread first).
    const handoffReleaseOnExit handOver(static_cast<QThread*>(this));
    if (m_uNumLoaders == 0 || !m_Deliver || (!m_pYahooResults && !m_pFlickrResults))
        return;
    QEventLoop loop;
    QObject context; // lives on this thread, so childFinished runs here
    {
        // This lock has to be released before loop.exec(): childFinished takes the same
        // non-recursive mutex on this very thread and would block for good.
        const QMutexLocker locker(&m_Lock);
        m_bAborted = false;
        m_bDeadlinePassed = false;
        m_FailedDownloads.clear();
        m_uFailed = m_uFinished = m_uDelivered = 0;
        if (dropQueuedPastDeadline())
            return;

        const unsigned int waiting = unsigned(m_pYahooResults ? m_pYahooResults->size() : m_pFlickrResults->size());
        const unsigned int k = std::min(m_uNumLoaders, waiting);
        if (k == 0)
            return;
        while (m_Loaders.size() < k) {
            m_Loaders.push_back(std::make_unique<urlThumbLoader>());
            m_WorkingThumbnails.push_back(std::make_unique<thumbnail>());
        }
        // Covers the whole pool, which never shrinks, so loaders beyond k count as idle when
        // childFinished looks for the last one running.
        m_Running.assign(m_Loaders.size(), false);
        m_pLoop = &loop;
        for (unsigned int i = 0; i < k; ++i) {
            m_Loaders[i]->setIndex(i);
            m_Loaders[i]->setThumbSize(m_uThumbSize);
            // Queued, so a loader that ends before loop.exec() waits in the event queue and quit()
            // cannot come too early. The connection dies with context, so a later run does not get
            // each end twice.
            connect(m_Loaders[i].get(), &QThread::finished, &context, [this, i] { childFinished(i); },
                    Qt::QueuedConnection);
            startNext(i);
        }
    }
    // childFinished takes the lock for each finished download and ends the loop.
    loop.exec();
    for (const auto& loader : m_Loaders)
        loader->wait();
    const QMutexLocker locker(&m_Lock);
    m_pLoop = nullptr;
}

void urlThumbLoadDispatcher::startNext(unsigned int index)
{
    // A fresh record for every download: the last one went to the receiver.
    m_WorkingThumbnails[index] = std::make_unique<thumbnail>();
    thumbnail& t = *m_WorkingThumbnails[index];
    if (m_pYahooResults) {
        t.m_uFlags |= thumbnail::m_IsFromYahooFlag;
        t.m_YahooResult = m_pYahooResults->dequeue();
    } else {
        t.m_FlickrResult = m_pFlickrResults->dequeue();
    }
    // A result without a usable address still runs: the loader finishes with its error.
    // A time-out of 0 would mean none, so at least 1 ms is left.
    unsigned int timeout = m_uTimeoutMs;
    // With a 5000 ms time-out and 1200 ms left the download gets 1200 ms; with a time-out of 0 it
    // gets all that is left.
    if (!m_Deadline.isForever()) {
        const qint64 left = std::max<qint64>(1, m_Deadline.remainingTime());
        timeout = unsigned(timeout > 0 ? std::min<qint64>(timeout, left) : left);
    }
    m_Loaders[index]->setRunArgs(&t, timeout);
    m_Running[index] = true;
    m_Loaders[index]->start();
}

void urlThumbLoadDispatcher::childFinished(unsigned int index)
{
    const QMutexLocker locker(&m_Lock);
    handoffAcquire(m_Loaders[index].get());
    m_Running[index] = false;
    ++m_uFinished;
    if (!m_bAborted && m_AbortCheck)
        m_bAborted = m_AbortCheck();
    // Emptied before dropQueuedPastDeadline is called below, so results given up by an abort are
    // not counted as failed.
    if (m_bAborted) {
        if (m_pYahooResults)
            m_pYahooResults->clear();
        else
            m_pFlickrResults->clear();
    }

    const urlThumbLoader& loader = *m_Loaders[index];
    if (loader.hasError() || loader.loadFailed()) {
        const QString text = loader.hasError()
                                 ? loader.httpErrorText()
                                 : QCoreApplication::translate("urlThumbLoadDispatcher", "JPEG load failed");
        // Keyed by the redacted address: two failures with the same key leave one entry here,
        // while m_uFailed counts both.
        m_FailedDownloads.insert(SyncHTTP::redacted(loader.url().toString()), text);
        ++m_uFailed;
    } else {
        // Handed over whole; the loader gets a new record with its next download.
        m_Deliver(lumetra::refPtr<thumbnail>(m_WorkingThumbnails[index].release()));
        ++m_uDelivered;
        if (m_bRanked)
            emit updateStatusBar2(0, m_uFinished);
        else
            emit updateStatusBar();
        emit loaded();
    }

    dropQueuedPastDeadline();
    if (!queueEmpty()) {
        startNext(index);
        return;
    }
    // Other loaders may still be downloading when the queue runs dry. Only the last one to end
    // quits the loop, or their records would not be delivered.
    if (std::none_of(m_Running.begin(), m_Running.end(), [](bool running) { return running; }))
        m_pLoop->quit();
}
