// The model's core: construction, the state, the sort modes, the worker's reports and
// what the worker calls (workerTarget). The parts' flows are in canvasmodel_*.cpp.
#include "canvas/canvasmodel.h"

#include "base/defaults.h"
#include "base/logcategories.h"
#include "base/threadhandoff.h"
#include "cache/rememberedmap.h"

#include <QThread>

#include <algorithm>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

inetSearchCounts inetSearchCounts::from(unsigned int results, unsigned int similarQueries, unsigned int shown)
{
    return {results, qMax(results, similarQueries), qMin(similarQueries, shown)};
}

canvasModel::canvasModel(const canvasConfig& config, QObject* parent)
    : QObject(parent), m_largePictures(config.largePictureBytes), m_endpoints(config.endpoints),
      m_iSearchDeadlineMs(config.searchDeadlineMs),
      m_worker(*this, config)
{
    const auto queued = Qt::QueuedConnection;
    connect(&m_worker, &tavelinWorker::jobFinished, this, &canvasModel::jobFinished, queued);
    connect(&m_worker, &tavelinWorker::loadingStarted, this, &canvasModel::loadingStarted, queued);
    connect(&m_worker, &tavelinWorker::loadingThumbsDBStarted, this, &canvasModel::loadingThumbsDBStarted, queued);
    connect(&m_worker, &tavelinWorker::loadingThumbsDBCompleted, this, &canvasModel::loadingThumbsDBCompleted, queued);
    connect(&m_worker, &tavelinWorker::repaintWidget, this, &canvasModel::repaintRequested, queued);
    connect(&m_worker, &tavelinWorker::listGrew, this, &canvasModel::listGrew, queued);
    connect(&m_worker, &tavelinWorker::rankingProgress, this, &canvasModel::rankingProgress, queued);
    connect(&m_worker, &tavelinWorker::folderLoaded, this, &canvasModel::folderLoaded, queued);
    connect(&m_worker, &tavelinWorker::loadedFoldersCleared, this, &canvasModel::loadedFoldersCleared, queued);
    connect(&m_worker, &tavelinWorker::foldersReplaced, this, &canvasModel::foldersReplaced, queued);
    connect(&m_worker, &tavelinWorker::sortingStarted, this, &canvasModel::colorSortStarted, queued);
    connect(&m_worker, &tavelinWorker::newSort, this, &canvasModel::newColorSort, queued);
    connect(this, &canvasModel::rankingAdvanced, this, &canvasModel::repaintRequested, queued);

    m_strCacheFolder = config.cacheFolder;
    reset();
    m_controller.reset(false);

    m_sorter.setMutex(&m_images.mutex());
    m_searcher.setMutex(&m_images.mutex());
    m_sorter.enableAutoMutex(false);
    m_sorter.enableMutex();
    m_searcher.enableMutex();
    m_sorter.attach(&m_controller);
    m_searcher.attach(&m_controller);
    m_controller.reset(false);
    m_controller.registerPaintRequestCallback(&canvasModel::repaintRequestedStaticCB, this);
    m_searcher.registerSearchAdvancedCallback(&canvasModel::rankingAdvancedStaticCB, this, 1, true);
    m_sorter.setImages(&m_images.all());
}

canvasModel::~canvasModel()
{
    // The worker writes into the lists and engine objects; it ends first.
    m_worker.stop();
}

void canvasModel::repaintRequestedStaticCB(void* user)
{
    // The controller calls this on whichever thread ran its update (the worker's
    // during a sort); the view's connection is queued from other threads, so the
    // view paints on its own.
    emit static_cast<canvasModel*>(user)->updateRequested();
}

void canvasModel::rankingAdvancedStaticCB(void* user)
{
    // On whichever thread ranks; the signal is queued to the model.
    emit static_cast<canvasModel*>(user)->rankingAdvanced();
}

double canvasModel::dimFactor() const
{
    return m_sorter.dimFactor();
}

const lumetra::resultMap<controllerImage>* canvasModel::searchResults()
{
    return m_searcher.dynamicSearchResults();
}

const canvasModel::imageList& canvasModel::shownImages() const
{
    switch (m_sortMode) {
    case SortByName: return m_images.list(canvasImages::order::ByName);
    case SortByDate: return m_images.list(canvasImages::order::ByDate);
    case SortBySize: return m_images.list(canvasImages::order::BySize);
    // The groups of copies and the copy ranking show their own list only.
    case Duplicates:
    case CopiesOf: return m_images.list(canvasImages::order::Copies);
    default: return m_images.all();
    }
}

thumbnail* canvasModel::imageAt(const QPoint& pos)
{
    // The reference the hit test returns is dropped under the lock that guards its
    // counter; the record itself lives on in the list of all images, which only this
    // thread empties while no job runs.
    std::lock_guard<TLMutex> guard(m_images.mutex());
    if (m_images.all().empty())
        return nullptr;
    auto* t = static_cast<thumbnail*>(m_controller.getImageAt(pos.x(), pos.y()).get());
    // A moved or deleted image stays in the lists, undrawn, until the next re-sort.
    return t && !(t->m_uFlags & thumbnail::m_MovedOrDeletedFlag) ? t : nullptr;
}

// --- what the worker calls (its thread) -----------------------------------------------

void canvasModel::startList(unsigned int n)
{
    m_images.reset(n);
}

std::size_t canvasModel::appendToList(refPtr<controllerImage>&& record)
{
    return m_images.append(std::move(record));
}

std::size_t canvasModel::appendToList(std::vector<refPtr<controllerImage>>& records)
{
    return m_images.append(records);
}

void canvasModel::listComplete()
{
    m_images.makeFolderOrdersAside();
}

void canvasModel::startRanking(unsigned int n)
{
    // Both searcher calls take the canvas lock themselves.
    m_searcher.clearResults();
    m_searcher.setResultSize(n);
}

void canvasModel::rank(refPtr<controllerImage>&& record)
{
    // The searcher takes the canvas lock itself. The reference handed in is dropped
    // under that lock: a kept record shares its counter with the results, which this
    // thread copies under the lock while the search runs.
    refPtr<controllerImage> searched(std::move(record));
    m_searcher.dynamicSearch(searched);
    std::lock_guard<TLMutex> guard(m_images.mutex());
    searched = refPtr<controllerImage>();
}

lumetra::sortResult canvasModel::sortMap()
{
    // The model handed its list to the sorter before it queued the sort, on its own
    // thread, where the view controller reads that pointer.
    return m_mapKeeper.arrange(m_sorter, m_images);
}

void canvasModel::abortSort()
{
    m_sorter.abort();
}

void canvasModel::workerIdle()
{
    // Under the wait mutex, so that a waiter between its idle check and its wait
    // cannot miss the wake.
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_workerIdle.notify_all();
}

void canvasModel::waitForWorker()
{
    m_worker.abortSilently(true);
    {
        std::unique_lock<std::mutex> lock(m_waitMutex);
        m_workerIdle.wait(lock, [this] { return m_worker.isQuiet(); });
    }
    // A folder change stopped this way changed nothing, nor does one waiting for it;
    // an update of the folders was for the lists that go now.
    forgetFolderUpdate();
    m_bChangeRunning = false;
    m_bChangePending = false;
    m_pendingRemove.clear();
    m_pendingAdd.clear();
}

void canvasModel::stopLoadOrSort()
{
    // A disk search's own folder changes (the searched folder let go at its end) come
    // while it shows its results: they stop nothing.
    if ((m_state.now != Loading && m_state.now != Sorting) || diskSearchMode() || !m_worker.isBusy())
        return;
    const bool changeRunning = m_bChangeRunning;
    const bool changePending = m_bChangePending;
    const QSet<QString> pendingRemove = m_pendingRemove;
    const QSet<QString> pendingAdd = m_pendingAdd;
    waitForWorker();
    // Only a load or a sort was stopped: a folder change on its way stays.
    m_bChangeRunning = changeRunning;
    m_bChangePending = changePending;
    m_pendingRemove = pendingRemove;
    m_pendingAdd = pendingAdd;
    canvasState next = m_state;
    next.paintSuspended = false;
    next.readingCache = false;
    next.now = DirsChanged;
    setState(next);
}

// --- state, status and the small slots ------------------------------------------

void canvasModel::setState(const canvasState& next, bool quietly)
{
    if (next.now != m_state.now)
        qCDebug(lcCanvas) << "state" << int(m_state.now) << "->" << int(next.now);
    m_state = next;
    if (!quietly)
        emit stateChanged();
}

void canvasModel::setActivity(state now)
{
    canvasState next = m_state;
    next.now = now;
    setState(next);
}

void canvasModel::setResults(canvasState::results shown)
{
    canvasState next = m_state;
    next.shown = shown;
    setState(next, true);
}

void canvasModel::setSearchRunning(canvasState::search running)
{
    canvasState next = m_state;
    next.running = running;
    setState(next, true);
}

void canvasModel::setPaintSuspended(bool suspended)
{
    canvasState next = m_state;
    next.paintSuspended = suspended;
    setState(next, true);
}

void canvasModel::sendStatus(int folders, int files)
{
    m_iStatusFolders = folders;
    emit statusCounts(folders, files);
}

void canvasModel::sendSelection(int selected)
{
    emit selectionCount(selected);
}

void canvasModel::setSearchCounts(const inetSearchCounts& counts)
{
    m_searchCounts = counts;
}

void canvasModel::setInternetSource(searchSource source)
{
    m_internetSource = source == searchSource::Flickr ? searchSource::Flickr : searchSource::Yahoo;
}

void canvasModel::enableRecursiveLoad(bool b)
{
    m_bRecursiveLoad = b;
}

void canvasModel::enableResortOnMoveDelete(bool b)
{
    m_bResortOnMoveDelete = b;
}

void canvasModel::setDimFactor(double f)
{
    const double before = m_sorter.dimFactor();
    m_sorter.setDimFactor(f);
    // The spacing shapes the map: a new one shows at once, not at the next re-sort.
    if (m_sorter.dimFactor() != before && m_state.now == Idle && !m_images.all().empty())
        resortAnew();
}

void canvasModel::reset()
{
    canvasState next = m_state;
    next.readingCache = false;
    // An internet search's results go with the lists; a disk search waits on.
    if (next.running == canvasState::search::Internet)
        next.running = canvasState::search::None;
    setState(next, true);
    m_selection.reset();
    m_uNumMovedOrDeleted = 0;
    m_bResortPending = false;
    m_bFilterActive = false;
    // The worker may still be between two folders of a load that is being stopped;
    // records are released under the lock that guards their counters.
    m_images.reset(0);
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        m_duplicateGroups.clear();
        m_savedCells.clear();
    }
    sendStatus(m_Unknown, m_Unknown);
    sendSelection(m_Unknown);
}

void canvasModel::copyDownloadedSimilarItems()
{
    m_images.reset(0);
    std::lock_guard<TLMutex> guard(m_images.mutex());
    imageList& all = m_images.all();
    const lumetra::resultMap<controllerImage>* results = m_searcher.dynamicSearchResults();
    if (!results)
        return;
    all.reserve(results->size());
    for (const auto& entry : *results)
        all.push_back(entry.second);
}

// --- sort modes -------------------------------------------------------------------

void canvasModel::startColorSort()
{
    // Only the map of loaded folders is remembered, never that of search results.
    mapKeeper::request arrangement;
    const QSet<QString>& folders = m_bRecursiveLoad ? m_folders.m_setRecursiveRoots : m_folders.m_setLoaded;
    if (!m_strCacheFolder.isEmpty() && m_worker.cacheUsable() && !folders.isEmpty() &&
        m_state.shown == canvasState::results::Files && !diskSearchMode())
        arrangement.file = rememberedMap::fileFor(m_strCacheFolder, QStringList(folders.begin(), folders.end()),
                                                  m_bRecursiveLoad);
    arrangement.full = std::exchange(m_bSortAnewNext, false);
    arrangement.fit = std::exchange(m_bFitNext, false);
    m_mapKeeper.setRequest(arrangement);
    m_sorter.setImages(&m_images.all());
    m_worker.sort();
}

void canvasModel::setSortMode(sortMode mode, bool bForceRedraw)
{
    if (mode == m_sortMode) {
        if (mode == SortByColor && m_bResortPending) {
            startColorSort();
            m_bResortPending = false;
        } else if (bForceRedraw) {
            emit updateRequested();
        }
        return;
    }
    // A sort order chosen while the copies are checked ends the check: its rows would
    // otherwise take the canvas back from the order chosen when it finishes.
    if (!m_copyCandidates.empty() && m_state.now == Loading) {
        m_bCopyCheckStopped = true;
        m_worker.abort();
    }
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    m_sortMode = mode;
    emit sortModeChanged();
    switch (mode) {
    case SortByName:
    case SortByDate:
    case SortBySize:
        m_controller.setMode(lumetra::sorterListMode, false);
        m_sorter.setImages(&m_images.list(mode == SortByName   ? canvasImages::order::ByName
                                          : mode == SortByDate ? canvasImages::order::ByDate
                                                               : canvasImages::order::BySize));
        m_controller.calculate(bForceRedraw);
        break;
    case SortByColor:
        if (m_bResortPending) {
            m_controller.setMode(lumetra::sorterMapMode, false);
            startColorSort();
            m_bResortPending = false;
        } else {
            m_sorter.setImages(&m_images.all());
            m_controller.setMode(lumetra::sorterMapMode, bForceRedraw);
        }
        break;
    case SortBySimilarity:
        m_controller.setMode(lumetra::dynamicResultListMode, bForceRedraw);
        break;
    case SortBySimilarityPyramid:
        m_controller.setMode(lumetra::dynamicResultPyramidMode, bForceRedraw);
        break;
    case ListAll:
    case ListInet:
        m_sorter.setImages(&m_images.all());
        m_controller.setMode(lumetra::sorterListMode, false);
        break;
    case Duplicates:
    case CopiesOf:
        // Made by findDuplicates and showCopiesOf, which set the list themselves.
        break;
    }
}

void canvasModel::setSortMode(sortMode mode)
{
    setSortMode(mode, true);
}

void canvasModel::escPressed()
{
    // With nothing running there is nothing to stop: the folders stay chosen.
    if (m_state.now == AwaitingSearchDir || m_state.now == Idle)
        return;
    emit promptRequested(NoPrompt);
    m_bCopyCheckStopped = !m_copyCandidates.empty();
    m_worker.abort();
}

// --- the worker's reports -----------------------------------------------------------

void canvasModel::jobFinished(const handedOver<tavelinWorker::jobReport>& report)
{
    // The other end of the worker's report (tavelinWorker::report).
    handoffAcquire(&m_worker);
    const tavelinWorker::job job = report.get().kind;
    const tavelinWorker::outcome outcome = report.get().result;
    const QString& errorText = report.get().errorText;
    using j = tavelinWorker::job;
    const bool aborted = outcome == tavelinWorker::outcome::Aborted;
    // A disk search stopped with Escape keeps what it found, like an internet search.
    const bool searchStopped =
        aborted && diskSearchMode() && (job == j::JobLoadDirs || job == j::JobLoadDirSimilars);
    if (outcome == tavelinWorker::outcome::Failed) {
        inetLoadFailed(errorText);
    } else {
        switch (job) {
        case j::JobSort:
            colorSortCompleted();
            break;
        case j::JobLoadDirs:
            aborted && !searchStopped ? loadAborted() : loadCompleted();
            break;
        case j::JobLoadInet:
            // An aborted search shows what arrived until then.
            inetLoadCompleted();
            break;
        case j::JobLoadInetSimilars:
            inetLoadSimilarCompleted();
            break;
        case j::JobLoadDirSimilars:
            loadSimilarCompleted();
            break;
        case j::JobUpdateDirs:
            folderUpdateCompleted(aborted);
            break;
        case j::JobCopyGroups:
            copyCheckFinished(aborted);
            break;
        case j::JobChangeDirs:
            m_bChangeRunning = false;
            if (aborted) {
                m_bChangePending = false;
                m_pendingRemove.clear();
                m_pendingAdd.clear();
                dirsChangeAborted();
                break;
            }
            m_folders = m_worker.takeChangedFolders();
            if (m_bChangePending) {
                // A change chosen while this one ran starts from its result.
                m_bChangePending = false;
                changeDirs(std::exchange(m_pendingRemove, {}), std::exchange(m_pendingAdd, {}));
            } else {
                dirsChanged();
            }
            break;
        case j::JobNone:
            break;
        }
        if (searchStopped && !m_images.all().empty())
            emit promptRequested(SearchStopped);
    }
    emit jobEnded(job, outcome, errorText);
    // Changes of the loaded folders that came while the job ran.
    startFolderUpdate();
}

void canvasModel::loadingStarted()
{
    setActivity(Loading);
    emit promptRequested(NoPrompt);
    emit updateRequested();
}

void canvasModel::loadingThumbsDBStarted()
{
    canvasState next = m_state;
    next.readingCache = true;
    setState(next, true);
    emit updateRequested();
}

void canvasModel::loadingThumbsDBCompleted()
{
    canvasState next = m_state;
    next.readingCache = false;
    setState(next, true);
}

void canvasModel::repaintRequested()
{
    if (m_sortMode == SortBySimilarity)
        copyDownloadedSimilarItems();
    else if (m_sortMode == ListInet)
        m_controller.calculate(false);
    if (!m_images.empty())
        emit frameRequested();
}

void canvasModel::listGrew()
{
    sendStatus(int(m_folders.m_setLoaded.size()), int(m_images.size()));
}

void canvasModel::rankingProgress(unsigned int dirsDone, unsigned int filesDone)
{
    sendStatus(int(dirsDone), int(filesDone));
}

void canvasModel::colorSortStarted()
{
    canvasState next = m_state;
    next.paintSuspended = true;
    next.now = Sorting;
    setState(next);
}

void canvasModel::newColorSort()
{
    if (m_sortMode == SortByColor)
        emit updateRequested();
}

void canvasModel::colorSortCompleted()
{
    setPaintSuspended(false);
    if (m_sortMode == SortByColor)
        emit updateRequested();
    setActivity(Idle);
}
