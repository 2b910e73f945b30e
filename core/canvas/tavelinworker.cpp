#include "canvas/tavelinworker.h"

#include "canvas/workertarget.h"
#include "base/defaults.h"
#include "base/threadhandoff.h"
#include "internet/internetload.h"
#include "thumbs/loadfailurepicture.h"

#include <QElapsedTimer>

#include <mutex>
#include <utility>

tavelinWorker::tavelinWorker(workerTarget& target, const canvasConfig& config, QObject* parent)
    : QThread(parent), m_target(target), m_uParallelDownloads(config.parallelDownloads)
{
    m_loadFailureImage = loadFailurePicture();
    if (!config.cacheFolder.isEmpty())
        m_cache.initPath(config.cacheFolder, m_CacheSuffix, m_CacheSuffix);
    // A cache that cannot be set up leaves the loads working without one.
    m_pLoader = std::make_unique<folderLoader>(m_cache.isInit() ? &m_cache : nullptr);
    m_pLoader->setPlaceholder(m_loadFailureImage);
    m_pLoader->setThreadCount(config.threadCount);
    m_pLoader->setKeepPictures(config.keepPictures);
    m_bKeepPictures = config.keepPictures;
    m_pLoader->setThumbnailSize(defaults::thumbnailSize);
}

tavelinWorker::~tavelinWorker()
{
    stop();
}

void tavelinWorker::queueJob(job j)
{
    // Called with m_mutex held by the request.
    m_abort.clear();
    m_bAbortSilently = false;
    if (m_bJobWaiting && m_job == job::JobChangeDirs && j != job::JobChangeDirs)
        m_bChangeDirsWaiting = true;
    m_job = j;
    m_bJobWaiting = true;
    if (isRunning()) {
        // Busy from now on, not only once the thread has woken: the view stops
        // painting without the lock before the job can touch the lists.
        m_bIdle = false;
        m_bRestart = true;
        m_condition.notify_one();
        return;
    }
    m_bQuit = false;
    m_bIdle = false;
    start(QThread::InheritPriority);
}

void tavelinWorker::load(const folderLoad& request)
{
    if (request.folders.m_mapDirs.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loadRequest = request;
    queueJob(request.similar ? job::JobLoadDirSimilars : job::JobLoadDirs);
}

void tavelinWorker::update(const folderUpdate& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_updateRequest = request;
    queueJob(job::JobUpdateDirs);
}

void tavelinWorker::checkCopies(const copyCheck::request& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_copyRequest = request;
    queueJob(job::JobCopyGroups);
}

void tavelinWorker::sort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    queueJob(job::JobSort);
}

void tavelinWorker::changeDirs(const tavelinDirs& folders, const QSet<QString>& dirsToRemove,
                               const QSet<QString>& dirsToAdd, bool recursive)
{
    // The model queues one change at a time: the next starts from this one's result.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_change.folders = folders;
    m_change.toRemove = dirsToRemove;
    m_change.toAdd = dirsToAdd;
    m_change.recursive = recursive;
    queueJob(job::JobChangeDirs);
}

void tavelinWorker::loadFromNet(const netLoad& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_netRequest = request;
    queueJob(request.request.ranked ? job::JobLoadInetSimilars : job::JobLoadInet);
}

void tavelinWorker::abort()
{
    job j;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        j = m_job;
        if (j == job::JobNone)
            return;
        m_bAbortSilently = false;
        m_abort.request();
    }
    if (j == job::JobSort)
        m_target.abortSort();
}

void tavelinWorker::abortSilently(bool wakeCaller)
{
    job j;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        j = m_job;
        if (j == job::JobNone)
            return;
        m_bAbortSilently = true;
        m_bWakeCaller = wakeCaller;
        m_abort.request();
    }
    if (j == job::JobSort)
        m_target.abortSort();
}

void tavelinWorker::stop()
{
    if (!isRunning())
        return;
    if (!isIdle())
        abortSilently(false);
    {
        // The running job ends at its next abort check; the loop then leaves instead
        // of sleeping.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
        m_condition.notify_all();
    }
    wait();
}

tavelinDirs tavelinWorker::takeChangedFolders()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_changedFolders, tavelinDirs());
}

lumetra::refPtrArray<lumetra::controllerImage> tavelinWorker::takeUpdatedRecords()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_updatedRecords, {});
}

lumetra::copyGroups::kinds tavelinWorker::takeCopyGroups()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_copyGroups, {});
}

unsigned int tavelinWorker::inetDelivered() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uInetDelivered;
}

unsigned int tavelinWorker::inetFailed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uInetFailed;
}

folderLoadResult tavelinWorker::loadTotals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loadTotals;
}

folderLoadResult tavelinWorker::updateTotals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_updateTotals;
}

lumetra::sortResult tavelinWorker::lastSortResult() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSortResult;
}

bool tavelinWorker::isIdle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bIdle;
}

bool tavelinWorker::isQuiet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bIdle || !isRunning();
}

bool tavelinWorker::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bIdle && isRunning() && m_job != job::JobNone && m_job != job::JobChangeDirs;
}

bool tavelinWorker::abortRequested() const
{
    return m_abort.requested();
}

void tavelinWorker::run()
{
    for (;;) {
        job j;
        folderChange change;
        folderLoad loadRequest;
        netLoad netRequest;
        folderUpdate updateRequest;
        copyCheck::request copyRequest;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bQuit)
                break;
            if (m_bChangeDirsWaiting) {
                j = job::JobChangeDirs;
                m_bChangeDirsWaiting = false;
            } else {
                j = m_job;
                m_bJobWaiting = false;
            }
            // A job takes its request with it, under one lock: a change queued from here
            // on no longer joins this one (changeDirs sees no change waiting), so it
            // must not find its sets half taken either.
            switch (j) {
            case job::JobChangeDirs:
                change = std::exchange(m_change, folderChange());
                break;
            case job::JobLoadDirs:
            case job::JobLoadDirSimilars:
                loadRequest = std::exchange(m_loadRequest, folderLoad());
                break;
            case job::JobLoadInet:
            case job::JobLoadInetSimilars:
                netRequest = m_netRequest;
                break;
            case job::JobUpdateDirs:
                updateRequest = std::exchange(m_updateRequest, folderUpdate());
                break;
            case job::JobCopyGroups:
                copyRequest = std::exchange(m_copyRequest, copyCheck::request());
                break;
            default:
                break;
            }
        }
        bool stopped = false;
        switch (j) {
        case job::JobSort:
            _sort();
            break;
        case job::JobLoadDirs:
        case job::JobLoadDirSimilars:
            _load_dirs(loadRequest);
            break;
        case job::JobLoadInet:
        case job::JobLoadInetSimilars:
            _load_from_net(netRequest);
            break;
        case job::JobChangeDirs:
            _change_dirs(change);
            break;
        case job::JobUpdateDirs:
            _update_dirs(updateRequest);
            break;
        case job::JobCopyGroups:
            _check_copies(copyRequest);
            break;
        case job::JobNone:
            stopped = true;
            break;
        }
        if (stopped)
            break;
        report(j);

        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_bRestart && !m_bQuit && !m_bJobWaiting) {
            m_bIdle = true;
            lock.unlock();
            m_target.workerIdle();
            lock.lock();
            m_condition.wait(lock, [this] { return m_bRestart || m_bQuit; });
        }
        // The abort flags belong to the job just queued: queueJob cleared them, and an
        // abort that came after it must not be lost.
        m_bIdle = false;
        m_bRestart = false;
        if (m_bQuit)
            break;
    }
    // The loop ends only through stop() or an unknown job; either way nobody waits
    // for another job from this thread.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bIdle = true;
    }
    m_target.workerIdle();
}

void tavelinWorker::report(job j)
{
    bool aborted, silent, wakeCaller;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        aborted = m_abort.requested();
        silent = m_bAbortSilently;
        wakeCaller = m_bWakeCaller;
    }
    if (aborted && silent) {
        if (wakeCaller && j != job::JobSort)
            m_target.workerIdle();
        return;
    }
    // The model's slot reads what the job wrote (the lists, the records' fields) after
    // Qt's event queue has carried the signal over, which the thread sanitizer cannot
    // see.
    handoffRelease(this);
    if ((j == job::JobLoadInet || j == job::JobLoadInetSimilars) && m_bNetError) {
        const QString error = m_strNetError;
        m_bNetError = false;
        m_strNetError = QString();
        emit jobFinished(handedOver(jobReport{j, outcome::Failed, error}));
        return;
    }
    emit jobFinished(handedOver(jobReport{j, aborted ? outcome::Aborted : outcome::Completed, QString()}));
}

void tavelinWorker::_sort()
{
    emit sortingStarted();
    // The model handed its list of all images to the sorter before it queued the
    // sort, on its own thread, where the view controller reads that pointer.
    const lumetra::sortResult result = m_target.sortMap();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastSortResult = result;
    }
    emit newSort();
}

void tavelinWorker::_change_dirs(folderChange& change)
{
    tavelinDirs& changed = change.folders;
    for (const QString& path : change.toRemove)
        changed.removeDir(path);
    for (const QString& path : change.toAdd) {
        changed.addDir(path, change.recursive, true, &m_abort);
        if (abortRequested())
            return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changedFolders = std::move(changed);
}

void tavelinWorker::_load_dirs(const folderLoad& request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loadTotals = folderLoadResult();
    }
    const tavelinDirs& folders = request.folders;
    if (request.similar) {
        m_uDirsDone = 0;
        m_uFilesDone = 0;
    } else if (folders.m_mapDirs.isEmpty() || !folders.dirty()) {
        return;
    }
    const unsigned int numFiles = folders.numFiles();
    if (numFiles == 0)
        return;

    if (request.similar)
        m_target.startRanking(qMin<unsigned int>(request.ranked, numFiles));
    else
        m_target.startList(numFiles);
    emit loadingStarted();

    // The folders' tables are read and their files keyed ahead, on threads of their
    // own; this thread delivers one folder after another.
    std::vector<folderPrefetch::folder> order;
    order.reserve(std::size_t(folders.m_mapDirs.size()));
    for (auto it = folders.m_mapDirs.constBegin(); it != folders.m_mapDirs.constEnd(); ++it)
        order.push_back({it.key(), &it.value()});
    folderPrefetch prefetch(m_cache.isInit() ? &m_cache : nullptr, m_bKeepPictures, std::move(order));

    bool first = true;
    std::size_t index = 0;
    for (auto it = folders.m_mapDirs.constBegin(); it != folders.m_mapDirs.constEnd(); ++it, ++index) {
        preparedFolder prepared = prefetch.take(index);
        const bool complete = _load_dir(request, it.key(), it.value(), &prepared, first);
        first = false;
        if (request.similar) {
            ++m_uDirsDone;
            emit rankingProgress(m_uDirsDone, m_uFilesDone);
        } else {
            emit listGrew();
        }
        if (!complete || abortRequested()) {
            emit loadedFoldersCleared();
            break;
        }
    }
    if (request.similar) {
        m_uDirsDone = 0;
        m_uFilesDone = 0;
    } else if (!abortRequested()) {
        m_target.listComplete();
    }
}

bool tavelinWorker::_load_dir(const folderLoad& request, const QString& path, const QList<QFileInfo>& files,
                              preparedFolder* prepared, bool first)
{
    const bool similar = request.similar;
    const unsigned int batch = request.ranked / 10;

    m_pLoader->setSimilar(similar);
    m_pLoader->setFilter(request.filtered ? &request.filter : nullptr, request.namePattern);
    m_pLoader->setAbortFlag(&m_abort);

    if (first)
        emit loadingThumbsDBStarted();
    bool tableReported = !first;
    unsigned int counted = 0;
    // A plain load appends in batches: one lock for many records, and one repaint.
    std::vector<lumetra::refPtr<lumetra::controllerImage>> pending;
    QElapsedTimer sinceAppend;
    sinceAppend.start();
    const auto appendBatch = [&] {
        if (pending.empty())
            return;
        m_target.appendToList(pending);
        sinceAppend.restart();
        emit repaintWidget();
        emit listGrew();
    };
    // The loader hands over each record as its only reference: it goes on to the
    // model as it is.
    const folderLoader::delivery deliver = [&](lumetra::refPtr<thumbnail> record) {
        if (!tableReported) {
            emit loadingThumbsDBCompleted();
            tableReported = true;
        }
        ++counted;
        if (similar) {
            m_target.rank(std::move(record));
            ++m_uFilesDone;
            if (batch == 0 || counted % batch == 0) {
                emit repaintWidget();
                emit rankingProgress(m_uDirsDone, m_uFilesDone);
            }
            return;
        }
        pending.push_back(std::move(record));
        if (pending.size() >= m_AppendBatch || sinceAppend.elapsed() >= m_AppendIntervalMs)
            appendBatch();
    };
    const folderLoadResult result = m_pLoader->loadFolder(path, files, prepared, deliver);
    appendBatch();
    m_pLoader->setFilter(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loadTotals.counted += result.counted;
        m_loadTotals.cached += result.cached;
        m_loadTotals.decoded += result.decoded;
        m_loadTotals.failed += result.failed;
        m_loadTotals.aborted = m_loadTotals.aborted || result.aborted;
    }
    if (!tableReported)
        emit loadingThumbsDBCompleted();
    emit folderLoaded(path, !result.aborted && !similar);
    if (result.aborted)
        return false;
    emit repaintWidget();
    return true;
}

void tavelinWorker::_update_dirs(const folderUpdate& request)
{
    // The records gather here, not in the shown lists: the canvas goes on painting
    // them, and the model takes the new ones in at the end in one step.
    lumetra::refPtrArray<lumetra::controllerImage> records;
    m_pLoader->setSimilar(false);
    m_pLoader->setFilter(nullptr);
    m_pLoader->setAbortFlag(&m_abort);
    folderLoadResult totals;
    for (const auto& [path, part] : request.folders) {
        const folderLoadResult result = m_pLoader->updateFolder(
            path, part, [&records](lumetra::refPtr<thumbnail> record) { records.push_back(std::move(record)); });
        totals.counted += result.counted;
        totals.cached += result.cached;
        totals.decoded += result.decoded;
        totals.failed += result.failed;
        if (result.aborted || abortRequested()) {
            totals.aborted = true;
            break;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_updateTotals = totals;
    m_updatedRecords = std::move(records);
}

void tavelinWorker::_check_copies(const copyCheck::request& request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_copyGroups = {};
    }
    // The pairs are checked on a pool of their own; this thread waits for it, and the
    // check stops at its next pair once the job is aborted.
    lumetra::copyGroups::kinds found = copyCheck::run(request, &m_abort);
    if (abortRequested())
        found = {};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_copyGroups = std::move(found);
}

void tavelinWorker::_load_from_net(const netLoad& netRequest)
{
    // The job itself (first page, paging, downloads) is internetLoad, the code that
    // tavelin-cli web runs; this connects it to the model.
    m_bNetError = false;
    const internetLoadRequest& request = netRequest.request;
    const bool similar = request.ranked;
    const unsigned int resultSize = netRequest.ranked;

    internetLoad job(m_yahooResults, m_flickrResults);
    job.setParallelDownloads(m_uParallelDownloads);
    job.setAbortCheck([this] { return abortRequested(); });
    job.setStartedHook([this](unsigned int) { emit loadingStarted(); });
    job.setBeforeDownloadHook([&](unsigned int count) {
        if (similar)
            m_target.startRanking(resultSize);
        else
            m_target.startList(count);
    });
    // Each record arrives as its only reference and goes on to the model as it is.
    job.setDelivery([&](lumetra::refPtr<thumbnail> record) {
        if (similar)
            m_target.rank(std::move(record));
        else
            m_target.appendToList(std::move(record));
    });
    connect(&job, &internetLoad::loaded, this, &tavelinWorker::repaintWidget, Qt::DirectConnection);
    connect(&job, &internetLoad::updateStatusBar, this, &tavelinWorker::listGrew, Qt::DirectConnection);
    connect(&job, &internetLoad::updateStatusBar2, this, &tavelinWorker::rankingProgress, Qt::DirectConnection);

    const internetLoadOutcome outcome = job.run(request);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uInetDelivered = outcome.delivered;
        m_uInetFailed = outcome.failed;
    }
    if (outcome.netError) {
        m_bNetError = true;
        m_strNetError = outcome.errorText;
    }
    if (outcome.downloadRan)
        emit foldersReplaced();
}

void tavelinWorker::renameCached(const QString& folder, const QString& oldKey, const QString& newKey)
{
    if (!m_cache.isInit() || !isQuiet())
        return;
    tavelinItems table;
    if (!m_cache.get(folder, &table))
        return;
    const auto it = table.m_table.find(oldKey);
    if (it == table.m_table.end())
        return;
    const thumbnail record = *it;
    table.m_table.erase(it);
    table.m_table.insert(newKey, record);
    m_cache.insert(folder, table);
}
