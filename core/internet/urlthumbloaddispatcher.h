#ifndef TAVELIN_URLTHUMBLOADDISPATCHER_H
#define TAVELIN_URLTHUMBLOADDISPATCHER_H

#include "base/defaults.h"
#include "internet/synchttp.h"
#include "lmrefptr.h"
#include "thumbs/flickrimgsearchresult.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class thumbnail;
class urlThumbLoader;

// The download phase of an internet search: takes the results off the front of the
// service's queue and downloads their pictures with up to the number of loaders
// (urlThumbLoader) at once, each with a 5-second time-out; every finished loader gets
// the next result. Each picture that loads becomes a new thumbnail, handed to the
// delivery function (the canvas list or the dynamic searcher) on the dispatcher's
// thread, one at a time. Failed downloads are only collected for the log.
//
// Abort (the abort check answers true once a download finishes): the queue is emptied,
// running downloads finish and are still delivered, then the phase ends.
//
// Deadline (when set): no download runs past it (each one's time-out is cut to what
// is left), and once it has passed the results still queued are not started but
// counted as failed; what was delivered stays.
class urlThumbLoadDispatcher : public QThread {
    Q_OBJECT
public:
    static constexpr unsigned int m_TimeoutMs = SyncHTTP::m_DefaultTimeoutMs;

    // Receives each record as the only reference to it (see above).
    using delivery = std::function<void(lumetra::refPtr<thumbnail> record)>;

    urlThumbLoadDispatcher();
    ~urlThumbLoadDispatcher() override;

    // The queue of the service in use; it must outlive the run.
    void setYahooResults(QQueue<yahooImgSearchV1Result>* results);
    void setFlickrResults(QQueue<flickrImgSearchResult>* results);
    void setNumLoaders(unsigned int n) { m_uNumLoaders = n; }
    // Ranked: the records go to the similarity search, and updateStatusBar2 reports.
    void setRankedMode(bool ranked) { m_bRanked = ranked; }
    void setThumbSize(unsigned int size) { m_uThumbSize = size; }
    void setAbortCheck(SyncHTTP::abortCheck check) { m_AbortCheck = std::move(check); }
    void setDelivery(delivery d) { m_Deliver = std::move(d); }
    // Of every download (5 seconds unless set).
    void setTimeout(unsigned int ms) { m_uTimeoutMs = ms; }
    // Of the whole phase (none unless set).
    void setDeadline(QDeadlineTimer deadline) { m_Deadline = deadline; }

    // Of the last run.
    const QMap<QString, QString>& failedDownloads() const { return m_FailedDownloads; }
    unsigned int failedCount() const { return m_uFailed; }
    unsigned int deliveredCount() const { return m_uDelivered; }
    bool aborted() const { return m_bAborted; }
    // Whether the deadline left results unloaded (they are in failedCount).
    bool deadlinePassed() const { return m_bDeadlinePassed; }

signals:
    void loaded();
    void updateStatusBar();
    void updateStatusBar2(uint dirs, uint files);

protected:
    void run() override;

private:
    void childFinished(unsigned int index);
    bool queueEmpty() const;
    // Counts the queued results as failed and empties the queue, once the deadline
    // has passed; answers whether it had.
    bool dropQueuedPastDeadline();
    void startNext(unsigned int index);

    std::vector<std::unique_ptr<urlThumbLoader>> m_Loaders;
    std::vector<std::unique_ptr<thumbnail>> m_WorkingThumbnails;
    std::vector<bool> m_Running;
    QQueue<yahooImgSearchV1Result>* m_pYahooResults = nullptr;
    QQueue<flickrImgSearchResult>* m_pFlickrResults = nullptr;
    unsigned int m_uNumLoaders = 2;
    unsigned int m_uThumbSize = defaults::thumbnailSize;
    unsigned int m_uTimeoutMs = m_TimeoutMs;
    QDeadlineTimer m_Deadline{QDeadlineTimer::Forever};
    bool m_bDeadlinePassed = false;
    bool m_bRanked = false;
    SyncHTTP::abortCheck m_AbortCheck;
    delivery m_Deliver;
    QMutex m_Lock; // serialises childFinished against the start of a run
    bool m_bAborted = false;
    QMap<QString, QString> m_FailedDownloads;
    unsigned int m_uFailed = 0;
    unsigned int m_uFinished = 0;
    unsigned int m_uDelivered = 0;
    QEventLoop* m_pLoop = nullptr;
};

#endif
