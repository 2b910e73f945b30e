#ifndef TAVELIN_TAVELINWORKER_H
#define TAVELIN_TAVELINWORKER_H

#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "core/threadhandoff.h"
#include "folders/folderloader.h"
#include "folders/tavelindirs.h"
#include "lmabortflag.h"
#include "lmsorter.h"
#include "thumbs/flickrimgsearchresult.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QImage>
#include <QList>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class canvasModel;

// The one background thread of the canvas model. It runs the model's long jobs one at
// a time (a folder change, a folder load onto the canvas or into the similarity
// search, an internet load, the similarity-map sort) and sleeps between them. It
// works on the model's lists and engine objects through the model's public interface.
//
// Contract:
// - Requests (load, search, sort, changeDirs, loadFromNet, abort, abortSilently,
//   stop) are called on the model's thread. A request queues its job and wakes or
//   starts the thread; the model queues a new load only after it has aborted the
//   running job silently and waited on its idle condition.
// - Every signal reaches the model through a queued connection; none is emitted
//   while the canvas lock or the worker mutex is held. The end of every job is one
//   signal, jobFinished(report: job, outcome, error text).
// - The folder load runs through folderLoader, the code tavelin-cli runs: decoding on
//   a pool, delivery in list order on this thread. The canvas lock is taken only for
//   single list operations, never while a file is decoded, never together with the
//   worker mutex and never around an engine call that takes it itself.
// - The folder set (dirs()) is changed only by the running job; the GUI thread reads
//   it while the worker is idle or under the canvas lock.
class tavelinWorker : public QThread {
    Q_OBJECT

public:
    enum class job {
        JobNone = 0,
        JobSort = 1,
        JobLoadDirs = 2,
        JobLoadInet = 3,
        JobLoadInetSimilars = 4,
        JobLoadDirSimilars = 5,
        JobChangeDirs = 6,
    };
    Q_ENUM(job)

    // How a job ended: Failed only for an internet load whose search failed (the
    // error text says why).
    enum class outcome { Completed, Aborted, Failed };
    Q_ENUM(outcome)
    // The end of a job as jobFinished reports it.
    struct jobReport {
        job kind = job::JobNone;
        outcome result = outcome::Completed;
        QString errorText; // why an internet search failed
    };

    // The cache folder's name next to the program (or in the per-user cache location).
    static constexpr const char* m_CacheFolderName = "thumbscache";
    static constexpr const char* m_CacheSuffix = "tlc";
    // A plain load repaints the canvas and updates the status every this many images.
    static constexpr unsigned int m_RepaintInterval = 20;

    explicit tavelinWorker(QObject* parent = nullptr);
    ~tavelinWorker() override;

    // Every worker created after this call keeps its cache in path instead of the
    // default folder (tests, a portable setup); an empty path restores the default.
    static void setCacheFolderOverride(const QString& path);
    static QString cacheFolderOverride();

    void init(canvasModel* model);
    void load(bool similar);
    void search(bool similar);
    void sort();
    void changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd, bool recursive);
    void loadFromNet(bool similar, bool useYahoo);
    void abort();
    void abortSilently(bool wakeCaller);
    void stop();

    // Composites a picture with an alpha channel over the grey checkerboard in place.
    static void pasteOnCheckerBoard(QImage& image);

    // Decoding threads of the folder loads (1: on this thread; 0: every core). By
    // default one core stays with the GUI thread, which paints the arriving images.
    void setThreadCount(int threads);
    // false: folder loads keep no pictures in the records, only what the vectors and
    // copy descriptors are made from (a command line sort or search that draws nothing).
    void setKeepPictures(bool keep);
    // What the last folder load did, summed over its folders; the result of the last
    // similarity sort. Read after the job's end was reported.
    folderLoadResult loadTotals() const;
    lumetra::sortResult lastSortResult() const;
    // An address (scheme://host:port) that replaces the configured hosts of the
    // internet loads; empty: the configured ones (tavelin-cli web --endpoint).
    void setEndpointBase(const QString& base);
    QString endpointBase() const;
    // Of the last internet load: pictures delivered and downloads that failed.
    unsigned int inetDelivered() const;
    unsigned int inetFailed() const;

    // The state of the thread, read under the worker mutex.
    bool isIdle() const;
    job currentJob() const;
    // Idle, or not started yet: no job runs.
    bool isQuiet() const;
    // Not idle and running a sort or a load (jobs 1 to 5).
    bool isBusy() const;

    tavelinDirs& dirs() { return m_dirs; }
    const tavelinDirs& dirs() const { return m_dirs; }
    tavelinCache<tavelinItems>& cache() { return m_cache; }
    const QImage& loadFailureImage() const { return m_loadFailureImage; }

    // Search settings the canvas sets (setSearchOptions) and the main window reads.
    unsigned int numInetResults() const { return m_uNumInetResults; }
    unsigned int numInetSimilarResults() const { return m_uNumInetSimilarResults; }
    unsigned int numSimilarShown() const { return m_uNumSimilarShown; }
    void setNumInetResults(unsigned int n) { m_uNumInetResults = n; }
    void setNumInetSimilarResults(unsigned int n) { m_uNumInetSimilarResults = n; }
    void setNumSimilarShown(unsigned int n) { m_uNumSimilarShown = n; }
    QString query() const;
    void setQuery(const QString& query);

    // The filters of a disk search; the folder load applies them while active.
    bool filterActive() const { return m_bFilterActive; }
    void setFilterActive(bool on) { m_bFilterActive = on; }
    fileFilter searchFilter() const;
    QString searchNamePattern() const;
    // The disk search's name pattern goes with it (the query itself changes for the
    // internet services).
    void setSearchFilter(const fileFilter& filter, const QString& namePattern);

signals:
    // The end of a job (not after a silent abort). The report crosses to the receiving
    // thread in a copy Qt makes, marked for the thread sanitizer by handedOver.
    void jobFinished(const handedOver<tavelinWorker::jobReport>& report);
    // Progress within a job.
    void repaintWidget();
    void updateStatusBar();
    void updateStatusBar2(unsigned int dirs, unsigned int files);
    void loadingStarted();
    void loadingThumbsDBStarted();
    void loadingThumbsDBCompleted();
    void sortingStarted();
    void newSort();

protected:
    void run() override;

private:
    static void repaintRequestedStaticCB(void* user);

    void queueJob(job j);
    bool abortRequested() const;
    void wakeIdleWaiters();
    void report(job j);
    void _sort();
    // The sets of one folder change, taken from the pending ones when its job starts.
    struct folderChange {
        QSet<QString> toRemove;
        QSet<QString> toAdd;
        bool recursive = false;
    };

    void _change_dirs(const folderChange& change);
    void _load_dirs();
    bool _load_dir(const QString& path, const QList<QFileInfo>& files, bool first);
    // The internet loads (jobs 3 and 4).
    void _load_from_net();

    canvasModel* m_pModel = nullptr;

    // Guards m_job, the control flags and the pending folder change.
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    job m_job = job::JobNone;
    bool m_bAbortSilently = false;
    bool m_bRestart = false;
    bool m_bQuit = false;
    bool m_bIdle = false;
    bool m_bWakeCaller = false;
    folderLoadResult m_loadTotals;
    QString m_strEndpointBase;
    unsigned int m_uInetDelivered = 0;
    unsigned int m_uInetFailed = 0;
    lumetra::sortResult m_lastSortResult = lumetra::sortResult::sorted;
    // A job is queued that the thread has not taken yet.
    bool m_bJobWaiting = false;
    // A folder change was queued before that job: it runs first. Dropping it would
    // leave the folder set and the explorer disagreeing (and its scanning message up).
    bool m_bChangeDirsWaiting = false;
    QSet<QString> m_setDirsToRemove;
    QSet<QString> m_setDirsToAdd;
    bool m_bRecursive = false;

    // Requested by abort() and abortSilently() from the GUI thread; the running job
    // reads it between files and folders (the folder scan and load through it too).
    lumetra::abortFlag m_abort;

    tavelinDirs m_dirs;
    tavelinCache<tavelinItems> m_cache;
    std::unique_ptr<folderLoader> m_pLoader;
    QImage m_loadFailureImage;

    // The current internet load, read and consumed by the thumbnail downloads.
    QQueue<yahooImgSearchV1Result> m_yahooResults;
    QQueue<flickrImgSearchResult> m_flickrResults;
    bool m_bUseYahoo = true;
    bool m_bNetError = false;
    QString m_strNetError;
    QString m_strQuery; // guarded by m_mutex

    std::atomic<unsigned int> m_uNumInetResults{0};
    std::atomic<unsigned int> m_uNumInetSimilarResults{0};
    std::atomic<unsigned int> m_uNumSimilarShown{0};

    fileFilter m_filter;      // guarded by m_mutex
    QString m_strNamePattern; // guarded by m_mutex
    std::atomic<bool> m_bFilterActive{false};
    // Set at the start of a load from the job number; only the worker thread uses it.
    bool m_bSimilar = false;
    unsigned int m_uDirsDone = 0;
    unsigned int m_uFilesDone = 0;
};

#endif
