/*
 * Runs a search in stages on the calling thread: the first page, further pages if needed, then the
 * downloads, all reporting into one internetLoadOutcome. The stages share m_Deadline and the
 * result queues. The queues need no lock here because each dispatcher is waited for before they
 * are touched again. As both are state of the object, it can run only one search at a time.
 */
#include "internet/internetload.h"

#include "base/logcategories.h"
#include "base/threadhandoff.h"
#include "internet/flickrimgsearchservice.h"
#include "internet/internetquerydispatcher.h"
#include "internet/internetquerythread.h"
#include "internet/yahooimgsearchv1service.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>

#include <algorithm>

const char* const internetLoad::m_DeadlineKey = "search deadline seconds";

internetLoad::internetLoad(QQueue<yahooImgSearchV1Result>& yahooResults,
                           QQueue<flickrImgSearchResult>& flickrResults)
    : m_yahooResults(yahooResults), m_flickrResults(flickrResults)
{
}

QString internetLoad::plusQuery(const QString& text)
{
    return QString(text).replace(QLatin1Char(' '), QLatin1Char('+'));
}

int internetLoad::deadlineMsFromSettings(QSettings& settings)
{
    settings.beginGroup(QLatin1String(internetEndpoints::m_SettingsGroup));
    bool ok = false;
    // Parsed as an unsigned whole number, so "-5" and "1.5" fail and give the default.
    const qulonglong seconds = settings.value(QLatin1String(m_DeadlineKey)).toString().trimmed().toULongLong(&ok);
    settings.endGroup();
    // The range is checked before multiplying: at most 3600 * 1000 = 3,600,000, which fits an int.
    // "45" gives 45000, while "0" and "3601" give the default.
    return ok && seconds >= 1 && seconds <= m_MaxDeadlineSeconds ? int(seconds * 1000)
                                                               : internetLoadRequest::m_DefaultDeadlineMs;
}

int internetLoad::deadlineMsFromSettings()
{
    QSettings settings;
    return deadlineMsFromSettings(settings);
}

int internetLoad::requestTimeout(const internetLoadRequest& request) const
{
    // Needs its own case: remainingTime() is -1 for a timer that never expires, which the next
    // step would turn into 1 ms.
    if (m_Deadline.isForever())
        return request.timeoutMs;
    // With a time-out of 20000 and 8000 ms left the answer is 8000; a time-out of 0 takes all that
    // is left.
    const qint64 left = std::max<qint64>(1, m_Deadline.remainingTime());
    return int(request.timeoutMs > 0 ? std::min<qint64>(request.timeoutMs, left) : left);
}

std::unique_ptr<internetSearchService> internetLoad::service(const internetLoadRequest& request)
{
    const internetEndpoints& e = request.endpoints;
    // The service is handed a reference to this object's queue, so it must not outlive this
    // object.
    if (request.useYahoo)
        return std::make_unique<yahooImgSearchV1Service>(e.yahooBase, e.yahooAppId, request.query, request.options,
                                                         m_yahooResults);
    return std::make_unique<flickrImgSearchService>(e, request.query, m_flickrResults);
}

void internetLoad::waitFor(QThread& thread)
{
    // wait returns false after each 10 ms step, which lets the caller's events run in between. A
    // handler run from here must not call run on this object again.
    while (!thread.wait(m_WaitStepMs))
        QCoreApplication::processEvents();
    handoffAcquire(static_cast<QThread*>(&thread));
}

internetLoadOutcome internetLoad::run(const internetLoadRequest& request)
{
    internetLoadOutcome outcome;
    outcome.wanted = request.wanted;
    // The clock starts before the started hook, so time spent in the hook counts against the
    // deadline.
    m_Deadline = request.deadlineMs > 0 ? QDeadlineTimer(request.deadlineMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    // Both lists are emptied, so results of an earlier search with the other service go too.
    m_yahooResults.clear();
    m_flickrResults.clear();
    if (m_Started)
        m_Started(outcome.wanted);

    const std::unique_ptr<internetSearchService> pages = service(request);
    if (!fetchFirstPage(request, *pages, outcome))
        return outcome;
    // The total can only lower the count: 200 wanted with a total of 37 gives 37, while a total of
    // 1000 leaves 200.
    if (outcome.totalValid)
        outcome.wanted = std::min(outcome.wanted, outcome.total);
    if (outcome.wanted == 0)
        return outcome;
    // Without a keyword the first page is all there is.
    if (pages->queued() < outcome.wanted && !request.query.isEmpty() &&
        !fetchFurtherPages(request, *pages, outcome))
        return outcome;
    // Tested again so that an abort raised since the last page does not reach the before-download
    // hook.
    if (abortRequested()) {
        outcome.aborted = true;
        return outcome;
    }
    // Results that paging did not reach before the deadline count as failed.
    const unsigned int unpaged =
        outcome.deadlinePassed && pages->queued() < outcome.wanted ? outcome.wanted - pages->queued() : 0;
    // The shortfall had to be taken before this, as wanted now drops to what is queued. With 200
    // wanted and 150 queued at the deadline, unpaged is 50 and wanted becomes 150.
    pages->cutTo(outcome.wanted);
    outcome.wanted = pages->queued();
    if (m_BeforeDownload)
        m_BeforeDownload(outcome.wanted);
    download(request, outcome);
    // Added only now, because download assigns failed and would overwrite an earlier value.
    outcome.failed += unpaged;
    if (outcome.deadlinePassed)
        qCDebug(lcInternet).noquote() << "search cut by its deadline of" << request.deadlineMs << "ms:" << outcome.delivered
                                      << "delivered," << outcome.failed << "failed";
    return outcome;
}

bool internetLoad::fetchFirstPage(const internetLoadRequest& request, internetSearchService& service,
                                  internetLoadOutcome& outcome)
{
    // On this thread, before any query thread runs: the list needs no lock.
    const int timeout = requestTimeout(request);
    const internetQueryThread::pageOutcome page =
        internetQueryThread::fetchPage(service, 1, m_PageSize, true, timeout, m_AbortCheck, nullptr,
                                       &outcome.totalValid, &outcome.total);
    if (page.fetched)
        return true;
    if (page.aborted) {
        outcome.aborted = true;
        return false;
    }
    outcome.netError = true;
    outcome.errorText = page.errorText;
    // A time-out is the deadline's doing only if requestTimeout changed the request's own value:
    // with 20000 configured and 5000 left, the two differ. The text shows a deadline of 1500 ms as
    // 1.5 seconds.
    if (page.timedOut && timeout != request.timeoutMs) {
        outcome.deadlinePassed = true;
        outcome.errorText = QCoreApplication::translate("internetLoad", "No answer within the search's %1 seconds: %2")
                                .arg(request.deadlineMs / 1000.0)
                                .arg(outcome.errorText);
    }
    internetQueryThread::logFailedRequest(service.base(), page.path, outcome.errorText);
    return false;
}

bool internetLoad::fetchFurtherPages(const internetLoadRequest& request, internetSearchService& service,
                                     internetLoadOutcome& outcome)
{
    internetQueryDispatcher dispatcher(service);
    dispatcher.setNumThreads(m_ParallelQueries);
    dispatcher.setWanted(outcome.wanted);
    dispatcher.setPerPage(m_PageSize);
    // The deadline ends the page requests like an abort, but the search goes on with
    // the results queued so far.
    const QDeadlineTimer deadline = m_Deadline;
    // The lambda captures copies, so it reads no member of this object, whichever thread calls it.
    const SyncHTTP::abortCheck abort = m_AbortCheck;
    dispatcher.setAbortCheck([deadline, abort] { return (abort && abort()) || deadline.hasExpired(); });
    // Worked out once for the page requests of this dispatcher; as time runs on, the abort check
    // above enforces the deadline.
    dispatcher.setTimeout(requestTimeout(request));
    dispatcher.start();
    waitFor(dispatcher);
    if (dispatcher.aborted()) {
        // The dispatcher reports both causes as an abort. The caller's own abort wins even if the
        // deadline has passed as well.
        if (abortRequested() || !m_Deadline.hasExpired()) {
            outcome.aborted = true;
            return false;
        }
        // Returning true lets run go on to the download stage with the pages queued so far.
        outcome.deadlinePassed = true;
        return true;
    }
    // Request timers are coarse and may fire a little before the deadline they were
    // cut to: a page that failed that close to the deadline was ended by it.
    if (dispatcher.failed() && !abortRequested() && !m_Deadline.isForever()
        && m_Deadline.remainingTime() <= m_DeadlineSlackMs) {
        // The rest of the search sees the deadline passed as well.
        m_Deadline = QDeadlineTimer(0);
        outcome.deadlinePassed = true;
        return true;
    }
    // What remains is a failure with more than 100 ms to spare, in a search without a deadline or
    // during an abort request. It ends the search, and results already queued are not downloaded.
    if (dispatcher.failed()) {
        outcome.netError = true;
        outcome.errorText = dispatcher.errorText();
        // Each failed page request has been logged by its thread.
        qCDebug(lcInternet).noquote() << "search ends after a failed page:" << outcome.errorText;
        return false;
    }
    return true;
}

void internetLoad::download(const internetLoadRequest& request, internetLoadOutcome& outcome)
{
    urlThumbLoadDispatcher dispatcher;
    // Only the queue that this request's service filled is handed over.
    if (request.useYahoo)
        dispatcher.setYahooResults(&m_yahooResults);
    else
        dispatcher.setFlickrResults(&m_flickrResults);
    dispatcher.setNumLoaders(m_uParallelDownloads);
    dispatcher.setRankedMode(request.ranked);
    dispatcher.setThumbSize(request.thumbSize);
    dispatcher.setAbortCheck(m_AbortCheck);
    dispatcher.setTimeout(unsigned(request.timeoutMs));
    // After paging was cut short this deadline has already expired, so the dispatcher starts with
    // no time left.
    dispatcher.setDeadline(m_Deadline);
    dispatcher.setDelivery(m_Deliver);
    // Direct connections pass the signals on at once; queued ones would wait for the next
    // processEvents in waitFor.
    connect(&dispatcher, &urlThumbLoadDispatcher::loaded, this, &internetLoad::loaded, Qt::DirectConnection);
    connect(&dispatcher, &urlThumbLoadDispatcher::updateStatusBar, this, &internetLoad::updateStatusBar,
            Qt::DirectConnection);
    connect(&dispatcher, &urlThumbLoadDispatcher::updateStatusBar2, this, &internetLoad::updateStatusBar2,
            Qt::DirectConnection);
    dispatcher.start();
    waitFor(dispatcher);

    // Reached only after the wait, when the dispatcher's counts are final.
    outcome.downloadRan = true;
    outcome.aborted = dispatcher.aborted();
    outcome.delivered = dispatcher.deliveredCount();
    outcome.failed = dispatcher.failedCount();
    // Combined with the earlier value, so that a deadline met while paging is not forgotten.
    outcome.deadlinePassed = outcome.deadlinePassed || dispatcher.deadlinePassed();
    outcome.failedDownloads = dispatcher.failedDownloads();
    for (auto it = outcome.failedDownloads.cbegin(); it != outcome.failedDownloads.cend(); ++it)
        qCDebug(lcInternet).noquote() << "download failed:" << it.key() << "-" << it.value();
}
