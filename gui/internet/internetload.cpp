/*
 * Runs one image search from the first result page to the delivered thumbnails, and run() returns
 * only when it has ended. The first page is fetched on the calling thread and may give the total;
 * one dispatcher then queues further pages, and another downloads the pictures of the queued
 * results. All stages share the result queues, the abort check and a single deadline. An abort or
 * a failed page request ends the search, while a deadline that expires during the further pages
 * still lets the queued results go on to the download stage.
 */
#include "internet/internetload.h"

#include "core/logcategories.h"
#include "core/threadhandoff.h"
#include "internet/flickrimgsearchquerydispatcher.h"
#include "internet/flickrimgsearchquerythread.h"
#include "internet/flickrimgsearchxmlreader.h"
#include "internet/yahooimgsearchv1querydispatcher.h"
#include "internet/yahooimgsearchv1querythread.h"
#include "internet/yahooimgsearchv1xmlreader.h"

#include <QBuffer>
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
    // Replaces one for one in a copy: "red car" becomes "red+car", and two spaces become two plus
    // signs.
    return QString(text).replace(QLatin1Char(' '), QLatin1Char('+'));
}

int internetLoad::deadlineMsFromSettings(QSettings& settings)
{
    settings.beginGroup(QLatin1String(internetEndpoints::m_SettingsGroup));
    bool ok = false;
    const qulonglong seconds = settings.value(QLatin1String(m_DeadlineKey)).toString().trimmed().toULongLong(&ok);
    // The settings object belongs to the caller, so the group is closed again before returning.
    settings.endGroup();
    // The upper limit is tested before the multiplication, so the product is formed only for
    // accepted values. "30" gives 30000 ms; a missing entry, "0", "-5" or other text gives the
    // default.
    return ok && seconds >= 1 && seconds <= m_MaxDeadlineSeconds ? int(seconds * 1000)
                                                               : internetLoadRequest::m_DefaultDeadlineMs;
}

int internetLoad::deadlineMsFromSettings()
{
    QSettings settings;
    return deadlineMsFromSettings(settings);
}

// Gives a request the shorter of its own timeout and the time left: 30000 ms with 12000 ms left
// gives 12000. A request timeout of 0 sets no limit of its own, so the time left applies.
int internetLoad::requestTimeout(const internetLoadRequest& request) const
{
    if (m_Deadline.isForever())
        return request.timeoutMs;
    // An expired deadline has 0 ms left; raising that to 1 keeps it from being taken for "no
    // timeout".
    const qint64 left = std::max<qint64>(1, m_Deadline.remainingTime());
    return int(request.timeoutMs > 0 ? std::min<qint64>(request.timeoutMs, left) : left);
}

unsigned int internetLoad::queued(bool yahoo) const
{
    return unsigned(yahoo ? m_yahooResults.size() : m_flickrResults.size());
}

void internetLoad::waitFor(QThread& thread)
{
    // Events of the calling thread are handled between the waits, so its slots and timers can run
    // while a search is still under way.
    while (!thread.wait(m_WaitStepMs))
        QCoreApplication::processEvents();
    handoffAcquire(static_cast<QThread*>(&thread));
}

internetLoadOutcome internetLoad::run(const internetLoadRequest& request)
{
    internetLoadOutcome outcome;
    outcome.wanted = request.wanted;
    m_Deadline = request.deadlineMs > 0 ? QDeadlineTimer(request.deadlineMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    // Both queues are emptied, whichever service is asked, so that no result of an earlier search
    // is counted or downloaded.
    m_yahooResults.clear();
    m_flickrResults.clear();
    if (m_Started)
        m_Started(outcome.wanted);

    if (!fetchFirstPage(request, outcome))
        return outcome;
    // Asking for 100 when the service knows 37 lowers the goal to 37; without a valid total the
    // goal stays as requested.
    if (outcome.totalValid)
        outcome.wanted = std::min(outcome.wanted, outcome.total);
    if (outcome.wanted == 0)
        return outcome;
    if (queued(request.useYahoo) < outcome.wanted && !fetchFurtherPages(request, outcome))
        return outcome;
    // Needed for the case in which the first page was enough and no further request looked at the
    // abort check.
    if (abortRequested()) {
        outcome.aborted = true;
        return outcome;
    }
    // Results that paging did not reach before the deadline count as failed.
    const unsigned int unpaged = outcome.deadlinePassed && queued(request.useYahoo) < outcome.wanted
                                     ? outcome.wanted - queued(request.useYahoo)
                                     : 0;
    // Pages arrive whole and can overshoot the goal; the surplus is cut from the end, so the
    // earliest queued results stay.
    while (queued(request.useYahoo) > outcome.wanted) {
        if (request.useYahoo)
            m_yahooResults.removeLast();
        else
            m_flickrResults.removeLast();
    }
    // From here on the goal is what is really queued, which is why the unpaged results had to be
    // counted before this line.
    outcome.wanted = queued(request.useYahoo);
    if (m_BeforeDownload)
        m_BeforeDownload(outcome.wanted);
    download(request, outcome);
    // Added after download(), which overwrites the failed count. With 100 wanted, 60 queued at the
    // deadline and 3 failed downloads, the result is 43.
    outcome.failed += unpaged;
    if (outcome.deadlinePassed)
        qCDebug(lcInternet).noquote() << "search cut by its deadline of" << request.deadlineMs << "ms:" << outcome.delivered
                                      << "delivered," << outcome.failed << "failed";
    return outcome;
}

// On false the outcome says why: either aborted is set, or netError with a text. True means only
// that a page arrived, not that it held results.
bool internetLoad::fetchFirstPage(const internetLoadRequest& request, internetLoadOutcome& outcome)
{
    const internetEndpoints& e = request.endpoints;
    const QString base = request.useYahoo ? e.yahooBase : e.flickrRestBase;
    SyncHTTP http(base);
    http.setMaxBytes(SyncHTTP::m_MaxPageBytes);
    const int timeout = requestTimeout(request);
    http.setTimeout(timeout);
    http.setAbortCheck(m_AbortCheck);
    const QString path =
        request.useYahoo
            ? yahooImgSearchV1QueryThread::requestPath(e.yahooAppId, request.query, m_PageSize, 1, request.options)
            : flickrImgSearchQueryThread::requestPath(e.flickrApiKey, request.query, m_PageSize, 1, true);
    QBuffer page;
    page.open(QIODevice::WriteOnly);
    if (!http.syncGet(path, &page)) {
        if (http.aborted()) {
            outcome.aborted = true;
        } else {
            outcome.netError = true;
            outcome.errorText = http.errorString();
            // The two timeouts differ only if the deadline set the limit, so this timeout is the
            // deadline's. If they are equal, it counts as an ordinary network error.
            if (http.timedOut() && timeout != request.timeoutMs) {
                outcome.deadlinePassed = true;
                outcome.errorText = QCoreApplication::translate("internetLoad", "No answer within the search's %1 seconds: %2")
                                        .arg(request.deadlineMs / 1000.0)
                                        .arg(outcome.errorText);
            }
            internetQueryThread::logFailedRequest(base, path, outcome.errorText);
        }
        return false;
    }
    // Reopening switches the buffer from writing to reading and puts the position back at the
    // start.
    page.close();
    page.open(QIODevice::ReadOnly);
    // A page that is not the service's answer adds nothing and leaves the total unknown.
    if (request.useYahoo) {
        yahooImgSearchV1XmlReader reader(request.options);
        reader.read(&page, &m_yahooResults, &outcome.totalValid, &outcome.total);
    } else {
        flickrImgSearchXmlReader reader(e);
        reader.read(&page, &m_flickrResults, &outcome.totalValid, &outcome.total);
    }
    return true;
}

// Returns true if the search may go on to the download, which includes paging cut short by the
// deadline; the queue can then hold fewer results than wanted.
bool internetLoad::fetchFurtherPages(const internetLoadRequest& request, internetLoadOutcome& outcome)
{
    std::unique_ptr<internetQueryDispatcher> dispatcher;
    if (request.useYahoo)
        dispatcher = std::make_unique<yahooImgSearchV1QueryDispatcher>(&m_yahooResults, request.endpoints,
                                                                       request.options);
    else
        dispatcher = std::make_unique<flickrImgSearchQueryDispatcher>(&m_flickrResults, request.endpoints);
    dispatcher->setNumThreads(m_ParallelQueries);
    dispatcher->setWanted(outcome.wanted);
    dispatcher->setPerPage(m_PageSize);
    dispatcher->setQuery(request.query);
    // The deadline ends the page requests like an abort, but the search goes on with
    // the results queued so far.
    const QDeadlineTimer deadline = m_Deadline;
    const SyncHTTP::abortCheck abort = m_AbortCheck;
    // The lambda holds copies of the deadline and the check, so it does not touch this object's
    // members when the dispatcher calls it.
    dispatcher->setAbortCheck([deadline, abort] { return (abort && abort()) || deadline.hasExpired(); });
    dispatcher->setTimeout(requestTimeout(request));
    dispatcher->start();
    waitFor(*dispatcher);
    if (dispatcher->aborted()) {
        // The dispatcher reports a user's abort and the deadline alike, so they are told apart
        // here. The user's abort wins if both apply.
        if (abortRequested() || !m_Deadline.hasExpired()) {
            outcome.aborted = true;
            return false;
        }
        outcome.deadlinePassed = true;
        return true;
    }
    // A failed further page gives up the whole search, even if earlier pages have already queued
    // results.
    if (dispatcher->failed()) {
        outcome.netError = true;
        outcome.errorText = dispatcher->errorText();
        // Each failed page request has been logged by its thread.
        qCDebug(lcInternet).noquote() << "search ends after a failed page:" << outcome.errorText;
        return false;
    }
    return true;
}

void internetLoad::download(const internetLoadRequest& request, internetLoadOutcome& outcome)
{
    // A local object is enough because waitFor() returns only after its thread has ended; the
    // queue it points to lives on outside.
    urlThumbLoadDispatcher dispatcher;
    if (request.useYahoo)
        dispatcher.setYahooResults(&m_yahooResults);
    else
        dispatcher.setFlickrResults(&m_flickrResults);
    dispatcher.setNumLoaders(m_uParallelDownloads);
    dispatcher.setRankedMode(request.ranked);
    dispatcher.setThumbSize(request.thumbSize);
    dispatcher.setAbortCheck(m_AbortCheck);
    // The request's timeout is passed uncut here, as the deadline is handed over separately.
    dispatcher.setTimeout(unsigned(request.timeoutMs));
    dispatcher.setDeadline(m_Deadline);
    dispatcher.setDelivery(m_Deliver);
    // Direct connections pass each signal on at once in the thread that emits it, without waiting
    // for this thread's event loop.
    connect(&dispatcher, &urlThumbLoadDispatcher::loaded, this, &internetLoad::loaded, Qt::DirectConnection);
    connect(&dispatcher, &urlThumbLoadDispatcher::updateStatusBar, this, &internetLoad::updateStatusBar,
            Qt::DirectConnection);
    connect(&dispatcher, &urlThumbLoadDispatcher::updateStatusBar2, this, &internetLoad::updateStatusBar2,
            Qt::DirectConnection);
    dispatcher.start();
    waitFor(dispatcher);

    outcome.downloadRan = true;
    // The results are read only after the wait, when the dispatcher's thread no longer changes
    // them.
    outcome.aborted = dispatcher.aborted();
    outcome.delivered = dispatcher.deliveredCount();
    outcome.failed = dispatcher.failedCount();
    // Combined with the earlier value, so that a deadline that expired during paging is not
    // forgotten.
    outcome.deadlinePassed = outcome.deadlinePassed || dispatcher.deadlinePassed();
    outcome.failedDownloads = dispatcher.failedDownloads();
    for (auto it = outcome.failedDownloads.cbegin(); it != outcome.failedDownloads.cend(); ++it)
        qCDebug(lcInternet).noquote() << "download failed:" << it.key() << "-" << it.value();
}
