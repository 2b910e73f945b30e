/*
 * Runs the canvas's long jobs (sorting, loading folders, changing the folder set, loading from the
 * internet) one at a time on a single thread. Callers store a job's parameters and put the job in
 * a one-place queue; run() takes it, carries it out, reports the outcome by signal and sleeps
 * until the next. Loaded records go straight to the model, either into its image list or through
 * its searcher for a similarity search. m_mutex guards the job state and parameters, while the
 * model's canvas lock covers the jobs' changes to the folder set. init() has to come first,
 * because without a model no job is accepted.
 */
#include "canvas/tavelinworker.h"

#include "canvas/canvasmodel.h"
#include "core/threadhandoff.h"
#include "internet/internetload.h"
#include "thumbs/loadfailurepicture.h"
#include "thumbs/thumbnailloader.h"


#include <mutex>
#include <utility>

namespace {

// A function-local static is built on first use, and C++ makes that initialisation thread-safe, so
// the mutex exists whenever the first caller needs it.
std::mutex& overrideMutex()
{
    static std::mutex m;
    return m;
}

// Returns a bare reference, so the caller must hold overrideMutex() for as long as it uses it.
QString& overridePath()
{
    static QString path;
    return path;
}

} // namespace

tavelinWorker::tavelinWorker(QObject* parent) : QThread(parent)
{
    m_loadFailureImage = loadFailurePicture();
}

// The thread is joined before the members go: a running job uses m_dirs, and Qt does not allow a
// QThread to be destroyed while it runs.
tavelinWorker::~tavelinWorker()
{
    stop();
    m_dirs.clear();
}

// Read once, in init(): a worker that is already set up keeps its cache folder. An empty path
// selects the standard folder.
void tavelinWorker::setCacheFolderOverride(const QString& path)
{
    std::lock_guard<std::mutex> lock(overrideMutex());
    overridePath() = path;
}

QString tavelinWorker::cacheFolderOverride()
{
    std::lock_guard<std::mutex> lock(overrideMutex());
    return overridePath();
}

// Creates the loader, which the folder jobs use without a null check. The setters that pass values
// on to the loader do nothing before this call.
void tavelinWorker::init(canvasModel* model)
{
    m_pModel = model;
    const QString folder = cacheFolderOverride();
    if (folder.isEmpty())
        m_cache.init(m_CacheFolderName, m_CacheSuffix, m_CacheSuffix);
    else
        m_cache.initPath(folder, m_CacheSuffix, m_CacheSuffix);
    // A cache that cannot be set up leaves the loads working without one.
    m_pLoader = std::make_unique<folderLoader>(m_cache.isInit() ? &m_cache : nullptr);
    m_pLoader->setPlaceholder(m_loadFailureImage);
    // One core stays with the GUI thread, which paints the arriving images.
    m_pLoader->setThreadCount(qMax(1, QThread::idealThreadCount() - 1));
    // A starting value; _load_dir asks the model for the size again before each folder.
    m_pLoader->setThumbnailSize(model ? model->thumbSize() : defaults::thumbnailSize);
    if (model)
        model->searcher().registerSearchAdvancedCallback(&tavelinWorker::repaintRequestedStaticCB, this, 1, true);
}

void tavelinWorker::repaintRequestedStaticCB(void* user)
{
    // Runs on whichever thread searches; the signal is queued to the model.
    emit static_cast<tavelinWorker*>(user)->repaintWidget();
}

// Puts a job in the single place, where it replaces one not yet taken: a load queued after a
// waiting sort means the sort never runs. A waiting folder change is the exception. If a load
// follows it, m_job becomes the load and m_bChangeDirsWaiting remembers the change, so run() does
// the change first and then the load.
void tavelinWorker::queueJob(job j)
{
    if (!m_pModel)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
        // stop() leaves m_bQuit set. Without this reset a restarted thread would leave run() at
        // its first check.
        m_bQuit = false;
        m_bIdle = false;
    }
    start(QThread::InheritPriority);
}

// With no folders nothing is queued, so the caller gets no jobFinished signal for this call.
void tavelinWorker::load(bool similar)
{
    if (!m_pModel || m_dirs.m_mapDirs.isEmpty())
        return;
    queueJob(similar ? job::JobLoadDirSimilars : job::JobLoadDirs);
}

void tavelinWorker::search(bool similar)
{
    if (!m_pModel || m_dirs.m_mapDirs.isEmpty())
        return;
    {
        // The loaded set is emptied before the job is queued, because _load_dirs asks dirty()
        // before it empties the set itself. The lock ends with this block.
        std::lock_guard<TLMutex> canvasLock(m_pModel->canvasMutex());
        m_dirs.m_setLoaded.clear();
    }
    load(similar);
}

void tavelinWorker::sort()
{
    queueJob(job::JobSort);
}

void tavelinWorker::changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd, bool recursive)
{
    if (!m_pModel)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A change is still pending in two forms: in the job place itself, or pushed out of it by
        // a later job and remembered by the flag.
        if (m_bChangeDirsWaiting || (m_bJobWaiting && m_job == job::JobChangeDirs)) {
            // The change not taken yet and this one become one change.
            m_setDirsToRemove = (m_setDirsToRemove - dirsToAdd) | dirsToRemove;
            // The later request wins for a path named in both. Say adding A is pending and the new
            // call removes A and adds B: the removals become {A}, and the additions become {A}
            // without A, plus B, so {B}.
            m_setDirsToAdd = (m_setDirsToAdd - dirsToRemove) | dirsToAdd;
        } else {
            m_setDirsToRemove = dirsToRemove;
            m_setDirsToAdd = dirsToAdd;
        }
        m_bRecursive = recursive;
    }
    queueJob(job::JobChangeDirs);
}

void tavelinWorker::loadFromNet(bool similar, bool useYahoo)
{
    if (!m_pModel)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Changes the stored query itself, so query() returns the changed text afterwards: "red
        // car" becomes "red+car". setQuery() therefore has to come before this call.
        m_strQuery.replace(QLatin1Char(' '), QLatin1Char('+'));
        m_bUseYahoo = useYahoo;
    }
    queueJob(similar ? job::JobLoadInetSimilars : job::JobLoadInet);
}

// Only asks for the end; the job stops at its next check and is then reported as aborted. m_job
// keeps its value after a job has ended, so a call while idle merely sets a flag that the next
// queueJob clears.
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
    // _sort gives the sorter no abort flag, so a sort has to be told directly. The job was copied
    // above so that m_mutex is not held during this call.
    if (j == job::JobSort && m_pModel)
        m_pModel->sorter().abort();
}

// Like abort(), but report() then emits no jobFinished. With wakeCaller set it wakes those waiting
// for the worker instead, except after a sort.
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
    if (j == job::JobSort && m_pModel)
        m_pModel->sorter().abort();
}

// Ends the thread and waits for it. A job queued later starts it again.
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
        // Set under the lock, so the change cannot fall between the sleeping loop's test of its
        // condition and its going to sleep, where the wake-up would be lost.
        m_bQuit = true;
        m_condition.notify_all();
    }
    // Jobs take the canvas lock, so a caller holding it here could wait for ever.
    wait();
}

void tavelinWorker::pasteOnCheckerBoard(QImage& image)
{
    thumbnailLoader::overCheckerBoard(image);
}

void tavelinWorker::setThreadCount(int threads)
{
    if (m_pLoader)
        m_pLoader->setThreadCount(threads);
}

void tavelinWorker::setKeepPictures(bool keep)
{
    if (m_pLoader)
        m_pLoader->setKeepPictures(keep);
}

// Read when an internet job starts, so a change during a load applies from the next one.
void tavelinWorker::setEndpointBase(const QString& base)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strEndpointBase = base;
}

QString tavelinWorker::endpointBase() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strEndpointBase;
}

// Written when an internet job ends. During a load it still gives the count of the one before.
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

// Grows folder by folder during a load and starts from zero with each folder job, even one that
// finds nothing to do.
folderLoadResult tavelinWorker::loadTotals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loadTotals;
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

tavelinWorker::job tavelinWorker::currentJob() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_job;
}

// A thread that is not running counts as quiet whatever m_bIdle says.
bool tavelinWorker::isQuiet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bIdle || !isRunning();
}

// A folder change does not count as busy, although the thread is working. During one, both
// isBusy() and isQuiet() are false.
bool tavelinWorker::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bIdle && isRunning() && m_job != job::JobNone && m_job != job::JobChangeDirs;
}

QString tavelinWorker::query() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strQuery;
}

void tavelinWorker::setQuery(const QString& query)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strQuery = query;
}

fileFilter tavelinWorker::searchFilter() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_filter;
}

QString tavelinWorker::searchNamePattern() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strNamePattern;
}

void tavelinWorker::setSearchFilter(const fileFilter& filter, const QString& namePattern)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filter = filter;
    m_strNamePattern = namePattern;
}

bool tavelinWorker::abortRequested() const
{
    return m_abort.requested();
}

void tavelinWorker::wakeIdleWaiters()
{
    m_pModel->notifyWorkerIdle();
}

// The thread's loop: take a job under the lock, run it without the lock, report it, then sleep
// unless something is already waiting.
void tavelinWorker::run()
{
    if (!m_pModel)
        return;
    for (;;) {
        job j;
        folderChange change;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bQuit)
                break;
            // The remembered change goes first. m_job and m_bJobWaiting are left alone, so the job
            // that pushed it aside is taken on the next pass.
            if (m_bChangeDirsWaiting) {
                j = job::JobChangeDirs;
                m_bChangeDirsWaiting = false;
            } else {
                j = m_job;
                m_bJobWaiting = false;
            }
            // A folder change takes its sets with the job, under one lock: a change
            // queued from here on no longer joins this one (changeDirs sees no change
            // waiting), so it must not find its sets half taken either.
            if (j == job::JobChangeDirs) {
                change.toRemove = std::exchange(m_setDirsToRemove, {});
                change.toAdd = std::exchange(m_setDirsToAdd, {});
                change.recursive = m_bRecursive;
            }
        }
        // A break inside the switch leaves only the switch, so the end of the loop needs this
        // flag.
        bool stopped = false;
        switch (j) {
        case job::JobSort:
            _sort();
            break;
        case job::JobLoadDirs:
        case job::JobLoadDirSimilars:
            m_bSimilar = j == job::JobLoadDirSimilars;
            _load_dirs();
            break;
        case job::JobLoadInet:
        case job::JobLoadInetSimilars:
            m_bSimilar = j == job::JobLoadInetSimilars;
            _load_from_net();
            break;
        case job::JobChangeDirs:
            _change_dirs(change);
            break;
        case job::JobNone:
            stopped = true;
            break;
        }
        if (stopped)
            break;
        // The report goes out before the worker calls itself idle, so after an ordinary job the
        // jobFinished signal is emitted before the waiters are woken.
        report(j);

        std::unique_lock<std::mutex> lock(m_mutex);
        // m_bJobWaiting matters after a remembered folder change: the load behind it is still in
        // its place, and sleeping here would leave it there until another job came.
        if (!m_bRestart && !m_bQuit && !m_bJobWaiting) {
            m_bIdle = true;
            // Released for the call because woken code may ask isIdle(), which takes this same
            // non-recursive mutex.
            lock.unlock();
            wakeIdleWaiters();
            lock.lock();
            // The condition is tested before sleeping, so a job queued while the lock was released
            // above is picked up at once.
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
    wakeIdleWaiters();
}

// Turns the job's end into one signal, or none after a silent abort. For an internet job a network
// error takes precedence over an ordinary abort and is reported as Failed with its text.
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
            wakeIdleWaiters();
        return;
    }
    // The model's slot reads what the job wrote (the folder set, the lists) after Qt's
    // event queue has carried the signal over, which the thread sanitizer cannot see.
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
    const lumetra::sortResult result = m_pModel->sorter().sort(true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored before newSort is emitted, so a receiver that asks lastSortResult() gets this
        // sort's result.
        m_lastSortResult = result;
    }
    emit newSort();
}

// Applies a folder change as a whole or not at all: if it is aborted, m_dirs keeps its old
// content, removals included. Removals run before additions, so a path in both sets ends up added.
// The folders are scanned without the canvas lock, which is held just for the copy and the swap.
void tavelinWorker::_change_dirs(const folderChange& change)
{
    TLMutex& canvasLock = m_pModel->canvasMutex();
    // The GUI thread reads the folder set under the canvas lock while a job runs, so
    // the set is changed on a copy and swapped in under the lock.
    tavelinDirs changed;
    {
        std::lock_guard<TLMutex> guard(canvasLock);
        changed = m_dirs;
    }
    for (const QString& path : change.toRemove)
        changed.removeDir(path);
    bool aborted = false;
    for (const QString& path : change.toAdd) {
        // The abort flag goes along so that a long scan can end early. The check after it keeps a
        // partly read folder from being swapped in.
        changed.addDir(path, change.recursive, true, &m_abort);
        if (abortRequested()) {
            aborted = true;
            break;
        }
    }
    if (!aborted) {
        std::lock_guard<TLMutex> guard(canvasLock);
        m_dirs = std::move(changed);
    }
}

// Loads the whole folder set. A plain load is skipped when the set is not dirty, but a similarity
// search always goes through the files, since they have to be compared with the new targets.
void tavelinWorker::_load_dirs()
{
    TLMutex& canvasLock = m_pModel->canvasMutex();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loadTotals = folderLoadResult();
    }
    if (m_bSimilar) {
        m_uDirsDone = 0;
        m_uFilesDone = 0;
    } else if (m_dirs.m_mapDirs.isEmpty() || !m_dirs.dirty()) {
        return;
    }
    {
        std::lock_guard<TLMutex> guard(canvasLock);
        // Emptied for the whole set; _load_dir enters each folder again once it has been loaded
        // completely.
        m_dirs.m_setLoaded.clear();
    }
    const unsigned int numFiles = m_dirs.numFiles();
    // Returns before loadingStarted, yet run() still reports the job as finished.
    if (numFiles == 0)
        return;

    if (m_bSimilar) {
        m_pModel->setNumExpected(numFiles);
        // Both searcher calls take the canvas lock themselves.
        m_pModel->searcher().clearResults();
        // The result list is never larger than the number of files: with a limit of 100 and 30
        // files its size is 30.
        m_pModel->searcher().setResultSize(qMin<unsigned int>(m_uNumSimilarShown, numFiles));
    } else {
        m_pModel->allocateLocked(numFiles);
    }
    emit loadingStarted();

    bool first = true;
    for (auto it = m_dirs.m_mapDirs.constBegin(); it != m_dirs.m_mapDirs.constEnd(); ++it) {
        const bool complete = _load_dir(it.key(), it.value(), first);
        first = false;
        if (m_bSimilar) {
            ++m_uDirsDone;
            emit updateStatusBar2(m_uDirsDone, m_uFilesDone);
        } else {
            emit updateStatusBar();
        }
        if (!complete || abortRequested()) {
            std::lock_guard<TLMutex> guard(canvasLock);
            // After an abort no folder stays marked as loaded, not even those finished earlier in
            // this job.
            m_dirs.m_setLoaded.clear();
            break;
        }
    }
    if (m_bSimilar) {
        m_uDirsDone = 0;
        m_uFilesDone = 0;
    }
    m_bSimilar = false;
}

// Loads one folder and passes each record on as it arrives. Returns false when the loader reports
// an abort, which ends the loop in _load_dirs.
bool tavelinWorker::_load_dir(const QString& path, const QList<QFileInfo>& files, bool first)
{
    TLMutex& canvasLock = m_pModel->canvasMutex();
    // Repaints come after every tenth part of the shown results: with 50 shown, after every 5
    // records. Below 10 the division gives 0, so the test further down checks for 0 before the
    // modulo and then repaints for every record.
    const unsigned int batch = m_uNumSimilarShown / 10;
    const bool filterActive = m_bFilterActive;
    const fileFilter filter = searchFilter();

    m_pLoader->setThumbnailSize(m_pModel->thumbSize());
    m_pLoader->setSimilar(m_bSimilar);
    m_pLoader->setFilter(filterActive ? &filter : nullptr, searchNamePattern());
    m_pLoader->setAbortFlag(&m_abort);

    if (first)
        emit loadingThumbsDBStarted();
    // The start and completion signals are sent for the first folder alone, so for later folders
    // this begins as already reported.
    bool tableReported = !first;
    unsigned int counted = 0;
    // The loader hands over each record as its only reference: it goes on to the
    // model as it is.
    const folderLoader::delivery deliver = [&](lumetra::refPtr<thumbnail> record) {
        if (!tableReported) {
            emit loadingThumbsDBCompleted();
            tableReported = true;
        }
        ++counted;
        if (m_bSimilar) {
            m_pModel->searchImage(std::move(record));
            ++m_uFilesDone;
            if (batch == 0 || counted % batch == 0) {
                emit repaintWidget();
                emit updateStatusBar2(m_uDirsDone, m_uFilesDone);
            }
            return;
        }
        const std::size_t listSize = m_pModel->appendImage(std::move(record));
        if (listSize % m_RepaintInterval == 0) {
            if (filterActive)
                m_pModel->setNumExpected(counted);
            emit repaintWidget();
            emit updateStatusBar();
        }
    };
    const folderLoadResult result = m_pLoader->loadFolder(path, files, deliver);
    // The loader was given the address of the local filter, which must not outlive this method.
    m_pLoader->setFilter(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loadTotals.counted += result.counted;
        m_loadTotals.cached += result.cached;
        m_loadTotals.decoded += result.decoded;
        m_loadTotals.failed += result.failed;
        m_loadTotals.aborted = m_loadTotals.aborted || result.aborted;
    }
    // A folder that delivered no record never reached the signal in the delivery, so it is sent
    // here to match the start signal.
    if (!tableReported)
        emit loadingThumbsDBCompleted();

    {
        std::lock_guard<TLMutex> guard(canvasLock);
        // A similarity search sends its records to the searcher and not to the image list, so its
        // folders do not count as loaded.
        if (result.aborted || m_bSimilar)
            m_dirs.m_setLoaded.remove(path);
        else
            m_dirs.m_setLoaded.insert(path);
    }
    if (result.aborted)
        return false;
    if (filterActive)
        m_pModel->setNumExpected(counted);
    emit repaintWidget();
    return true;
}

void tavelinWorker::_load_from_net()
{
    // The job itself (first page, paging, downloads) is internetLoad, the code that
    // tavelin-cli web runs; this connects it to the model.
    m_bNetError = false;
    const bool similar = m_bSimilar;
    TLMutex& canvasLock = m_pModel->canvasMutex();
    internetLoadRequest request;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        request.useYahoo = m_bUseYahoo;
        request.query = m_strQuery;
    }
    request.options = searchFilter();
    // A similarity search has two limits: this one is how many results to ask for, while
    // resultSize below is how many the ranking keeps.
    request.wanted = similar ? m_uNumInetSimilarResults : m_uNumInetResults;
    request.ranked = similar;
    request.thumbSize = m_pModel->thumbSize();
    request.endpoints = internetEndpoints::fromSettings();
    request.deadlineMs = internetLoad::deadlineMsFromSettings();
    // endpointBase() locks m_mutex itself, so it is called after the block above has released it.
    const QString base = endpointBase();
    if (!base.isEmpty())
        request.endpoints.redirectAllTo(base);
    const unsigned int resultSize = similar ? m_uNumSimilarShown : m_uNumInetResults;

    internetLoad job(m_yahooResults, m_flickrResults);
    job.setAbortCheck([this] { return abortRequested(); });
    job.setStartedHook([this](unsigned int wanted) {
        m_pModel->setNumExpected(wanted);
        emit loadingStarted();
    });
    // The hooks capture locals by reference, which works because the job is itself a local and
    // run() returns before they go.
    job.setBeforeDownloadHook([&](unsigned int count) {
        if (similar) {
            // Both searcher calls take the canvas lock themselves.
            m_pModel->searcher().clearResults();
            m_pModel->searcher().setResultSize(resultSize);
        } else {
            m_pModel->allocateLocked(count);
        }
    });
    // Each record arrives as its only reference and goes on to the model as it is.
    job.setDelivery([&](lumetra::refPtr<thumbnail> record) {
        if (similar) {
            m_pModel->searchImage(std::move(record));
            return;
        }
        m_pModel->appendImage(std::move(record));
    });
    // This worker object belongs to the thread that created it, not to the one it runs. A default
    // connection would queue these signals there; a direct one passes them on at once from the
    // emitting thread.
    connect(&job, &internetLoad::loaded, this, &tavelinWorker::repaintWidget, Qt::DirectConnection);
    connect(&job, &internetLoad::updateStatusBar, this, &tavelinWorker::updateStatusBar, Qt::DirectConnection);
    connect(&job, &internetLoad::updateStatusBar2, this, &tavelinWorker::updateStatusBar2, Qt::DirectConnection);

    const internetLoadOutcome outcome = job.run(request);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_uInetDelivered = outcome.delivered;
        m_uInetFailed = outcome.failed;
    }
    if (outcome.netError) {
        // report() runs next on this same thread, reads both values and clears them again.
        m_bNetError = true;
        m_strNetError = outcome.errorText;
    }
    // If the download never ran, the folder set is kept.
    if (outcome.downloadRan) {
        // The canvas shows internet results now, not the folders.
        std::lock_guard<TLMutex> guard(canvasLock);
        m_dirs.clear();
    }
}
