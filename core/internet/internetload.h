#ifndef TAVELIN_INTERNETLOAD_H
#define TAVELIN_INTERNETLOAD_H

#include "base/defaults.h"
#include "internet/internetendpoints.h"
#include "internet/synchttp.h"
#include "internet/urlthumbloaddispatcher.h"
#include "search/filefilter.h"
#include "thumbs/flickrimgsearchresult.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QSettings;
class QThread;
class internetSearchService;

// One internet search as the canvas's worker runs it (its jobs 3 and 4), and as
// tavelin-cli web runs it:
//   - the first result page (50 from result 1) is fetched on the calling thread, with
//     the same time-out as every other request; the abort check also ends it;
//   - the service's total, when it reads as a number, lowers the wanted count; a
//     total of 0 ends the search with no download;
//   - if the first page brought fewer than wanted, the service's query dispatcher
//     fetches further pages in parallel (a failed page fails the search); the queue is
//     then cut to the wanted count;
//   - the download dispatcher turns every result into a thumbnail with its feature
//     vector and hands it to the delivery function. Failed downloads are logged
//     (category tavelin.internet) and counted; they do not fail the search.
// The whole search has a deadline besides the time-out of each request: no request
// runs past it. Once it has passed, what was delivered stays, and the results that had
// not arrived (not downloaded, not yet paged to) count as failed; a first page that did
// not come in time fails the search with the deadline's text. A slow or dripping
// server thus ends a search of any size in the deadline's time.
// The caller waits on its own thread, which processes its events every 10 ms.
struct internetLoadRequest {
    static constexpr int m_DefaultDeadlineMs = 30000;

    bool useYahoo = true;
    QString query; // the keyword, blanks already replaced by plus signs
    fileFilter options;
    unsigned int wanted = 0;
    bool ranked = false; // the records go to the similarity search
    unsigned int thumbSize = defaults::thumbnailSize;
    internetEndpoints endpoints;
    // Of every request: pages and pictures.
    int timeoutMs = SyncHTTP::m_DefaultTimeoutMs;
    // Of the whole search, from the start of run(); 0 for none.
    int deadlineMs = m_DefaultDeadlineMs;
};

struct internetLoadOutcome {
    bool netError = false;
    QString errorText; // never holds the id or key
    bool aborted = false;
    bool downloadRan = false; // the folder set gives way to the internet results
    bool totalValid = false;
    unsigned int total = 0;
    unsigned int wanted = 0; // after the total and the cut
    unsigned int delivered = 0;
    unsigned int failed = 0;
    bool deadlinePassed = false; // the search was cut by its deadline
    QMap<QString, QString> failedDownloads;
};

class internetLoad : public QObject {
    Q_OBJECT
public:
    static constexpr unsigned int m_PageSize = 50;
    static constexpr unsigned int m_ParallelQueries = 10;
    static constexpr unsigned int m_ParallelDownloads = 10;
    static constexpr unsigned int m_WaitStepMs = 10;

    // The result lists the search fills and the download consumes (the worker's own).
    internetLoad(QQueue<yahooImgSearchV1Result>& yahooResults, QQueue<flickrImgSearchResult>& flickrResults);

    // Called on the calling thread with the wanted count, before the first request.
    void setStartedHook(std::function<void(unsigned int wanted)> hook) { m_Started = std::move(hook); }
    // Called on the calling thread with the final count, right before the download.
    void setBeforeDownloadHook(std::function<void(unsigned int count)> hook) { m_BeforeDownload = std::move(hook); }
    // Receives every record, on the download dispatcher's thread, one at a time.
    void setDelivery(urlThumbLoadDispatcher::delivery d) { m_Deliver = std::move(d); }
    void setAbortCheck(SyncHTTP::abortCheck check) { m_AbortCheck = std::move(check); }
    // Pictures downloaded at once (0: the default).
    void setParallelDownloads(unsigned int n) { m_uParallelDownloads = n ? n : m_ParallelDownloads; }

    internetLoadOutcome run(const internetLoadRequest& request);

    // The keyword as the worker stores it: every blank a plus sign.
    static QString plusQuery(const QString& text);

    // The deadline of a search in seconds: key m_DeadlineKey of the settings group
    // "Search Options", from 1 to m_MaxDeadlineSeconds; missing or other values give
    // the default. Answered in milliseconds, for internetLoadRequest::deadlineMs.
    static const char* const m_DeadlineKey;
    static constexpr unsigned int m_MaxDeadlineSeconds = 3600;
    // How close to the deadline a failed page request counts as ended by it: Qt's
    // coarse timers may fire up to 5 % early (75 ms of a 1.5 s time-out).
    static constexpr qint64 m_DeadlineSlackMs = 100;
    static int deadlineMsFromSettings(QSettings& settings);
    static int deadlineMsFromSettings();

signals:
    // Forwarded from the download dispatcher (emitted on its thread).
    void loaded();
    void updateStatusBar();
    void updateStatusBar2(uint dirs, uint files);

private:
    // The time-out of a request that starts now: the request's own, cut to what is
    // left before the deadline (at least 1 ms, as 0 would mean none).
    int requestTimeout(const internetLoadRequest& request) const;
    // The request's service over its own result list.
    std::unique_ptr<internetSearchService> service(const internetLoadRequest& request);
    bool fetchFirstPage(const internetLoadRequest& request, internetSearchService& service,
                        internetLoadOutcome& outcome);
    bool fetchFurtherPages(const internetLoadRequest& request, internetSearchService& service,
                           internetLoadOutcome& outcome);
    void download(const internetLoadRequest& request, internetLoadOutcome& outcome);
    bool abortRequested() const { return m_AbortCheck && m_AbortCheck(); }
    static void waitFor(QThread& thread);

    QQueue<yahooImgSearchV1Result>& m_yahooResults;
    QQueue<flickrImgSearchResult>& m_flickrResults;
    std::function<void(unsigned int)> m_Started;
    std::function<void(unsigned int)> m_BeforeDownload;
    urlThumbLoadDispatcher::delivery m_Deliver;
    SyncHTTP::abortCheck m_AbortCheck;
    QDeadlineTimer m_Deadline; // of the running search
    unsigned int m_uParallelDownloads = m_ParallelDownloads;
};

#endif
