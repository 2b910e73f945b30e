#ifndef TAVELIN_TAVELINWORKER_H
#define TAVELIN_TAVELINWORKER_H

#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "canvas/canvasconfig.h"
#include "base/threadhandoff.h"
#include "folders/folderloader.h"
#include "folders/tavelindirs.h"
#include "internet/internetload.h"
#include "lmabortflag.h"
#include "lmsorter.h"
#include "search/filefilter.h"
#include "thumbs/copycheck.h"
#include "thumbs/flickrimgsearchresult.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QImage>
#include <QList>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

class workerTarget;

// The one background thread of the canvas model. It runs the model's long jobs one at
// a time (a folder change, a folder load onto the canvas or into the similarity
// search, an internet load, the similarity-map sort, the copy check) and sleeps between them. It
// fills and sorts through a workerTarget (the model) and knows nothing else of it.
//
// Contract:
// - Requests (changeDirs, load, loadFromNet, sort, abort, abortSilently, stop) are
//   called on the model's thread. A request queues its job with everything the job
//   reads (its own copy of the folder set, the filter, the counts) and wakes or starts
//   the thread; the model queues a new load only after it has aborted the running job
//   silently and waited until the worker is idle.
// - Every signal reaches the model through a queued connection; none is emitted
//   while the worker mutex is held. The end of every job is one signal,
//   jobFinished(report: job, outcome, error text); what the job made for the model
//   (the changed folder set, the totals) is read after it.
// - The folder load runs through folderLoader, the code tavelin-cli runs: decoding on
//   a pool, delivery in list order on this thread.
// - The job's folder set is the job's own: the model's set changes only on the model's
//   thread, from the job's result and the signals folderLoaded and loadedFoldersCleared.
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
        // Some files of the loaded folders, loaded beside the shown lists.
        JobUpdateDirs = 7,
        // The copy groups and similar-shot groups of the loaded images (copyCheck).
        JobCopyGroups = 8,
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

    static constexpr const char* m_CacheSuffix = "tlc";
    // A plain folder load appends this many records at once, or what it has after
    // this many milliseconds (a cold load delivers slowly); the canvas repaints and
    // the status counts after each batch.
    static constexpr std::size_t m_AppendBatch = 256;
    static constexpr qint64 m_AppendIntervalMs = 40;

    // What a folder load reads: its copy of the folder set, and the disk search's
    // filter while one runs.
    struct folderLoad {
        tavelinDirs folders;
        // The records go to the ranking (a disk search with visual targets).
        bool similar = false;
        bool filtered = false;
        fileFilter filter;
        QString namePattern;
        // The size of the ranking of a similar load.
        unsigned int ranked = 0;
    };
    // What an update of the loaded folders reads: per folder the files to load and the
    // records renamed there (folderLoader::updateFolder).
    struct folderUpdate {
        QList<QPair<QString, folderLoader::partialLoad>> folders;
    };
    // What an internet load reads: the request, and the size of its ranking.
    struct netLoad {
        internetLoadRequest request;
        unsigned int ranked = 0;
    };

    // The cache, the loaders' threads and the download count come from config; the
    // target is what the jobs fill (it outlives the worker).
    tavelinWorker(workerTarget& target, const canvasConfig& config, QObject* parent = nullptr);
    ~tavelinWorker() override;

    // folders: the folder set the change starts from (the model's, copied here). One
    // change at a time: the model queues the next once this one has reported.
    void changeDirs(const tavelinDirs& folders, const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd,
                    bool recursive);
    void load(const folderLoad& request);
    void loadFromNet(const netLoad& request);
    void update(const folderUpdate& request);
    // The request holds everything the check reads (descriptors, sizes, files): the
    // model's lists may be painted meanwhile, they are not read.
    void checkCopies(const copyCheck::request& request);
    void sort();
    void abort();
    void abortSilently(bool wakeCaller);
    void stop();

    // The folder set that the last completed folder change made; read after its end
    // was reported (the set stays here empty afterwards).
    tavelinDirs takeChangedFolders();
    // The records the last update of the folders loaded, in the order of its request;
    // read after its end was reported.
    lumetra::refPtrArray<lumetra::controllerImage> takeUpdatedRecords();
    // The groups the last copy check found (indices into its request); read after its
    // end was reported as completed (an aborted check leaves none).
    lumetra::copyGroups::kinds takeCopyGroups();
    // What the last folder load did, summed over its folders; the result of the last
    // similarity sort; of the last internet load, pictures delivered and downloads
    // that failed. Read after the job's end was reported.
    folderLoadResult loadTotals() const;
    // ... of the last update of the loaded folders.
    folderLoadResult updateTotals() const;
    lumetra::sortResult lastSortResult() const;
    unsigned int inetDelivered() const;
    unsigned int inetFailed() const;
    bool cacheUsable() const { return m_cache.isInit(); }
    // A file renamed in folder: its cache entry is kept under the new key. Only while
    // no job runs (the jobs own the cache).
    void renameCached(const QString& folder, const QString& oldKey, const QString& newKey);

    // The state of the thread, read under the worker mutex.
    bool isIdle() const;
    // Idle, or not started yet: no job runs.
    bool isQuiet() const;
    // Not idle and running a sort or a load (jobs 1 to 5).
    bool isBusy() const;

signals:
    // The end of a job (not after a silent abort). The report crosses to the receiving
    // thread in a copy Qt makes, marked for the thread sanitizer by handedOver.
    void jobFinished(const handedOver<tavelinWorker::jobReport>& report);
    // Progress within a job.
    void repaintWidget();
    // A plain load (or an internet load) delivered more records.
    void listGrew();
    // A similarity load has read this many folders and files.
    void rankingProgress(unsigned int dirs, unsigned int files);
    void loadingStarted();
    void loadingThumbsDBStarted();
    void loadingThumbsDBCompleted();
    void sortingStarted();
    void newSort();
    // A folder of the running load was loaded onto the canvas (loaded) or not.
    void folderLoaded(const QString& path, bool loaded);
    // The running load stopped: no folder counts as loaded.
    void loadedFoldersCleared();
    // An internet load downloaded: the canvas shows its results, not the folders.
    void foldersReplaced();

protected:
    void run() override;

private:
    void queueJob(job j);
    bool abortRequested() const;
    void report(job j);
    void _sort();
    // The sets of one folder change, taken from the pending ones when its job starts.
    struct folderChange {
        tavelinDirs folders;
        QSet<QString> toRemove;
        QSet<QString> toAdd;
        bool recursive = false;
    };

    void _change_dirs(folderChange& change);
    void _load_dirs(const folderLoad& request);
    void _update_dirs(const folderUpdate& request);
    bool _load_dir(const folderLoad& request, const QString& path, const QList<QFileInfo>& files,
                   preparedFolder* prepared, bool first);
    void _check_copies(const copyCheck::request& request);
    // The internet loads (jobs 3 and 4).
    void _load_from_net(const netLoad& request);

    workerTarget& m_target;

    // Guards everything from here to m_abort: the job, the control flags, the
    // requests not taken yet and the results not read yet.
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    job m_job = job::JobNone;
    bool m_bAbortSilently = false;
    bool m_bRestart = false;
    bool m_bQuit = false;
    bool m_bIdle = false;
    bool m_bWakeCaller = false;
    // A job is queued that the thread has not taken yet.
    bool m_bJobWaiting = false;
    // A folder change was queued before that job: it runs first. Dropping it would
    // leave the folder set and the explorer disagreeing (and its scanning message up).
    bool m_bChangeDirsWaiting = false;
    folderChange m_change;
    folderLoad m_loadRequest;
    netLoad m_netRequest;
    folderUpdate m_updateRequest;
    copyCheck::request m_copyRequest;
    lumetra::copyGroups::kinds m_copyGroups;
    tavelinDirs m_changedFolders;
    lumetra::refPtrArray<lumetra::controllerImage> m_updatedRecords;
    folderLoadResult m_loadTotals;
    folderLoadResult m_updateTotals;
    unsigned int m_uInetDelivered = 0;
    unsigned int m_uInetFailed = 0;
    lumetra::sortResult m_lastSortResult = lumetra::sortResult::sorted;

    // Requested by abort() and abortSilently() from the GUI thread; the running job
    // reads it between files and folders (the folder scan and load through it too).
    lumetra::abortFlag m_abort;

    // The worker thread's own from here on (made in the constructor, before the thread
    // starts; the cache is read by cacheUsable() only).
    tavelinCache<tavelinItems> m_cache;
    std::unique_ptr<folderLoader> m_pLoader;
    bool m_bKeepPictures = true;
    QImage m_loadFailureImage;
    const unsigned int m_uParallelDownloads;
    // The current internet load, read and consumed by the thumbnail downloads.
    QQueue<yahooImgSearchV1Result> m_yahooResults;
    QQueue<flickrImgSearchResult> m_flickrResults;
    bool m_bNetError = false;
    QString m_strNetError;
    unsigned int m_uDirsDone = 0;
    unsigned int m_uFilesDone = 0;
};

#endif
