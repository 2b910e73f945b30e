#include "canvas/canvasmodel.h"

#include "core/logcategories.h"
#include "core/threadhandoff.h"

#include <QCollator>
#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

const thumbnail* asThumbnail(const refPtr<controllerImage>& p)
{
    return static_cast<const thumbnail*>(p.get());
}

} // namespace

canvasModel::canvasModel(QObject* parent) : QObject(parent)
{
    m_uThumbSize = m_ThumbSize;
    m_worker.init(this);
    const auto queued = Qt::QueuedConnection;
    connect(&m_worker, &tavelinWorker::jobFinished, this, &canvasModel::jobFinished, queued);
    connect(&m_worker, &tavelinWorker::loadingStarted, this, &canvasModel::loadingStarted, queued);
    connect(&m_worker, &tavelinWorker::loadingThumbsDBStarted, this, &canvasModel::loadingThumbsDBStarted, queued);
    connect(&m_worker, &tavelinWorker::loadingThumbsDBCompleted, this, &canvasModel::loadingThumbsDBCompleted, queued);
    connect(&m_worker, &tavelinWorker::repaintWidget, this, &canvasModel::repaintRequested, queued);
    connect(&m_worker, &tavelinWorker::updateStatusBar, this, &canvasModel::updateStatusBarRequested, queued);
    connect(&m_worker, &tavelinWorker::updateStatusBar2, this, &canvasModel::updateStatusBar2Requested, queued);
    connect(&m_worker, &tavelinWorker::sortingStarted, this, &canvasModel::colorSortStarted, queued);
    connect(&m_worker, &tavelinWorker::newSort, this, &canvasModel::newColorSort, queued);

    reset();
    m_controller.reset(false);

    m_sorter.setMutex(&m_canvasMutex);
    m_searcher.setMutex(&m_canvasMutex);
    m_sorter.enableAutoMutex(false);
    m_sorter.enableMutex();
    m_searcher.enableMutex();
    m_sorter.attach(&m_controller);
    m_searcher.attach(&m_controller);
    m_controller.reset(false);
    m_controller.registerPaintRequestCallback(&canvasModel::repaintRequestedStaticCB, this);
    m_sorter.setImages(&m_images);
}

canvasModel::~canvasModel()
{
    // The worker writes into the lists and engine objects below; it ends first.
    m_worker.stop();
}

void canvasModel::repaintRequestedStaticCB(void* user)
{
    // The controller calls this on whichever thread ran its update (the worker's
    // during a sort); the view's connection is queued from other threads, so the
    // view paints on its own.
    emit static_cast<canvasModel*>(user)->updateRequested();
}

double canvasModel::dimFactor() const
{
    return m_sorter.dimFactor();
}

const canvasModel::imageList& canvasModel::shownImages() const
{
    switch (m_sortMode) {
    case SortByName: return m_imagesByName;
    case SortByDate: return m_imagesByDate;
    case SortBySize: return m_imagesBySize;
    default: return m_images;
    }
}

std::size_t canvasModel::numImages()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_images.size();
}

canvasModel::imageList canvasModel::images()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_images;
}

canvasModel::imageList canvasModel::imagesByName()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_imagesByName;
}

canvasModel::imageList canvasModel::imagesByDate()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_imagesByDate;
}

canvasModel::imageList canvasModel::imagesBySize()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_imagesBySize;
}

thumbnail* canvasModel::imageAt(const QPoint& pos)
{
    // The reference the hit test returns is dropped under the lock that guards its
    // counter; the record itself lives on in m_images, which only this thread empties
    // while no job runs.
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    if (m_images.empty())
        return nullptr;
    auto* t = static_cast<thumbnail*>(m_controller.getImageAt(pos.x(), pos.y()).get());
    // A moved or deleted image stays in the lists, undrawn, until the next re-sort.
    return t && !(t->m_uFlags & thumbnail::m_MovedOrDeletedFlag) ? t : nullptr;
}

canvasModel::folderCount canvasModel::folderCounts()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    const tavelinDirs& d = dirs();
    return {d.m_mapDirs.size(), d.numFiles(), d.dirty()};
}

QStringList canvasModel::rememberedFolders()
{
    // The window may close while the worker loads and fills the folder set, which it
    // changes under the canvas lock.
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    const tavelinDirs& d = dirs();
    const QSet<QString>& remembered = m_bRecursiveLoad ? d.m_setRecursiveRoots : d.m_setLoaded;
    QStringList folders;
    for (const QString& folder : remembered)
        folders.append(d.symLinkName(folder));
    return folders;
}

void canvasModel::allocateLocked(unsigned int n)
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    allocate(n, false);
}

std::size_t canvasModel::appendImage(refPtr<controllerImage>&& record)
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    m_images.push_back(std::move(record));
    return m_images.size();
}

void canvasModel::searchImage(refPtr<controllerImage>&& record)
{
    // The searcher takes the canvas lock itself. The reference handed in is dropped
    // under that lock: a kept record shares its counter with the results, which this
    // thread copies under the lock while the search runs.
    refPtr<controllerImage> searched(std::move(record));
    m_searcher.dynamicSearch(searched);
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    searched = refPtr<controllerImage>();
}

void canvasModel::notifyWorkerIdle()
{
    // Under the wait mutex, so that a waiter between its idle check and its wait
    // cannot miss the wake.
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_workerIdle.notify_all();
}

// --- state, status and the small slots ------------------------------------------

void canvasModel::setState(state s)
{
    qCDebug(lcCanvas) << "state" << int(m_state) << "->" << int(s);
    m_state = s;
    emit stateChanged();
}

void canvasModel::sendStatus(const QString& dirs, const QString& files)
{
    m_strNumDirs = dirs;
    m_strNumFiles = files;
    emit setStatusWidget(dirs, files);
}

void canvasModel::sendSelection(const QString& selected)
{
    m_strNumSelected = selected;
    emit setNumSelected(selected);
}

void canvasModel::setSearchOptions(const QString& query, unsigned int nQueries, unsigned int nSimilarQueries,
                                   unsigned int nShowSimilars)
{
    m_worker.setQuery(query);
    m_worker.setNumInetResults(nQueries);
    m_worker.setNumInetSimilarResults(qMax(nQueries, nSimilarQueries));
    m_worker.setNumSimilarShown(qMin(nSimilarQueries, nShowSimilars));
}

void canvasModel::setInetSearchService(int i)
{
    m_iInetSearchService = i;
}

void canvasModel::enableRecursiveLoad(bool b)
{
    m_bRecursiveLoad = b;
}

void canvasModel::enableAutoLoad(bool b)
{
    m_bAutoLoad = b;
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
    if (m_sorter.dimFactor() != before && m_state == Idle && !m_images.empty())
        resort();
}

// --- lists ------------------------------------------------------------------------

void canvasModel::reset()
{
    m_uNumExpected = 0;
    m_bLoadingThumbsDB = false;
    m_uNumSelected = 0;
    m_uNumMovedOrDeleted = 0;
    m_bResortPending = false;
    m_worker.setFilterActive(false);
    m_bInetKeywordSearch = false;
    m_bInetSimilarSearch = false;
    m_bDiskSimilarSearch = false;
    {
        // The worker may still be between two folders of a load that is being
        // stopped; records are released under the lock that guards their counters.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        allocate(0, false);
        m_imagesCopies.clear();
        m_duplicateGroups.clear();
        m_savedCells.clear();
    }
    sendStatus("-", "-");
    sendSelection("-");
}

void canvasModel::allocate(unsigned int n, bool keep)
{
    if (!keep) {
        m_imagesByName.clear();
        m_imagesByDate.clear();
        m_imagesBySize.clear();
        m_images.clear();
        m_imagesByName.shrink_to_fit();
        m_imagesByDate.shrink_to_fit();
        m_imagesBySize.shrink_to_fit();
        m_images.shrink_to_fit();
    }
    m_uNumExpected = n;
    if (!keep && n > 0) {
        m_imagesByName.reserve(n);
        m_imagesByDate.reserve(n);
        m_imagesBySize.reserve(n);
        m_images.reserve(n);
    }
}

void canvasModel::copyDownloadedSimilarItems()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    allocate(0, false);
    const lumetra::resultMap<controllerImage>* results = m_searcher.dynamicSearchResults();
    if (!results)
        return;
    m_uNumExpected = unsigned(results->size());
    m_images.reserve(results->size());
    for (const auto& entry : *results)
        m_images.push_back(entry.second);
}

void canvasModel::waitForWorker()
{
    m_worker.abortSilently(true);
    std::unique_lock<std::mutex> lock(m_waitMutex);
    m_workerIdle.wait(lock, [this] { return m_worker.isQuiet(); });
}

void canvasModel::fillSortedLists()
{
    const bool inet = m_bInetResults;
    const bool yahoo = inet && m_iInetSearchService == 0;
    // The sort keys are computed once per record: comparing through QCollator and
    // QFileInfo in every step of the sort costs tens of milliseconds for a thousand
    // images on the GUI thread.
    struct keys {
        refPtr<controllerImage> record;
        QCollatorSortKey name;
        QDateTime date;
        qint64 size;
    };
    QCollator collator;
    std::vector<keys> all;
    all.reserve(m_images.size());
    for (const auto& p : m_images) {
        const thumbnail* t = asThumbnail(p);
        qint64 size = 0;
        if (!(t->m_uFlags & thumbnail::m_INetFlag))
            size = t->m_FileInfo.size();
        else if (t->m_uFlags & thumbnail::m_IsFromYahooFlag)
            size = qint64(t->m_YahooResult.width) * qint64(t->m_YahooResult.height);
        all.push_back({p, collator.sortKey(t->nameToSort()), inet ? QDateTime() : t->m_FileInfo.lastModified(), size});
    }
    const auto fill = [&all](imageList& list, auto before) {
        std::vector<const keys*> order;
        order.reserve(all.size());
        for (const keys& k : all)
            order.push_back(&k);
        std::stable_sort(order.begin(), order.end(), [&before](const keys* a, const keys* b) { return before(*a, *b); });
        list.reserve(order.size());
        for (const keys* k : order)
            list.push_back(k->record);
    };
    if (!inet || yahoo) {
        fill(m_imagesByName, [](const keys& a, const keys& b) { return a.name.compare(b.name) < 0; });
        fill(m_imagesBySize, [](const keys& a, const keys& b) { return a.size > b.size; });
    }
    if (!inet)
        fill(m_imagesByDate, [](const keys& a, const keys& b) { return a.date < b.date; });
}

// --- sort modes -------------------------------------------------------------------

void canvasModel::startColorSort()
{
    m_sorter.setImages(&m_images);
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
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    m_sortMode = mode;
    emit sortModeChanged();
    switch (mode) {
    case SortByName:
    case SortByDate:
    case SortBySize:
        m_controller.setMode(lumetra::sorterListMode, false);
        m_sorter.setImages(mode == SortByName   ? &m_imagesByName
                           : mode == SortByDate ? &m_imagesByDate
                                                : &m_imagesBySize);
        m_controller.calculate(bForceRedraw);
        break;
    case SortByColor:
        if (m_bResortPending) {
            m_controller.setMode(lumetra::sorterMapMode, false);
            startColorSort();
            m_bResortPending = false;
        } else {
            m_sorter.setImages(&m_images);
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
        m_sorter.setImages(&m_images);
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

// --- folder change and load ----------------------------------------------------------

void canvasModel::changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd)
{
    setState(ScanningDirs);
    emit updateRequested();
    m_worker.changeDirs(dirsToRemove, dirsToAdd, m_bRecursiveLoad);
    sendStatus("-", "-");
    sendSelection("-");
}

void canvasModel::dirsChanged()
{
    if (m_bDiskSearchMode) {
        diskSearchDirsChanged();
        return;
    }
    setState(Idle);
    if (m_bAutoLoad) {
        load(false);
        m_bAutoLoad = false;
        return;
    }
    const folderCount count = folderCounts();
    if (count.dirty) {
        setState(DirsChanged);
        emit promptRequested(LoadPrompt);
        sendStatus("-", "-");
        sendSelection("-");
    } else {
        setState(Idle);
        emit sortModeChanged();
        if (!m_bInetKeywordSearch && !m_bInetSimilarSearch) {
            // The explorer lets the folders of a finished disk search go while their
            // results stay on the canvas: the figure keeps the folders they came from.
            const bool resultsOfFoldersGone = count.folders == 0 && !m_images.empty();
            sendStatus(resultsOfFoldersGone ? m_strNumDirs : QString::number(count.folders),
                       QString::number(m_images.size()));
            m_uNumSelected = 0;
            sendSelection("0");
        }
        emit promptRequested(NoPrompt);
    }
    emit updateRequested();
}

void canvasModel::dirsChangeAborted()
{
    // Escape while the folders of a disk search are scanned ends that search.
    m_bDiskSearchMode = false;
    m_bPaintSuspended = false;
    emit promptRequested(NoPrompt);
    QSet<QString> last;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        last = m_bRecursiveLoad ? dirs().m_setRecursiveRoots : dirs().m_setLoaded;
    }
    emit lastLoadedDirs(QStringList(last.begin(), last.end()));
    setState(Idle);
    emit sortModeChanged();
    emit updateRequested();
}

bool canvasModel::load(bool)
{
    if (!folderCounts().dirty)
        return false;
    emit imageClicked(nullptr);
    waitForWorker();
    if (folderCounts().folders > 0) {
        reset();
        emit listsReleased();
        m_controller.reset(true);
        setSortMode(ListAll, true);
        m_worker.load(false);
    } else {
        reset();
        emit updateRequested();
    }
    return true;
}

bool canvasModel::load()
{
    return load(false);
}

void canvasModel::showImages(const imageList& records)
{
    waitForWorker();
    reset();
    emit listsReleased();
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        allocate(unsigned(records.size()), false);
        m_images = records;
    }
    m_controller.reset(false);
    setSortMode(ListAll, false);
    m_bInetResults = false;
    m_bSimilarResults = false;
    _loadCompleted(true, false);
}

void canvasModel::escPressed()
{
    // With nothing running there is nothing to stop: the folders stay chosen.
    if (m_state == AwaitingSearchDir || m_state == Idle)
        return;
    emit promptRequested(NoPrompt);
    m_worker.abort();
}

// --- worker slots -------------------------------------------------------------------

void canvasModel::jobFinished(const handedOver<tavelinWorker::jobReport>& report)
{
    // The other end of the worker's report (tavelinWorker::report).
    handoffAcquire(&m_worker);
    const tavelinWorker::job job = report.get().kind;
    const tavelinWorker::outcome outcome = report.get().result;
    const QString& errorText = report.get().errorText;
    using j = tavelinWorker::job;
    const bool aborted = outcome == tavelinWorker::outcome::Aborted;
    if (outcome == tavelinWorker::outcome::Failed) {
        inetLoadFailed(errorText);
        return;
    }
    // A disk search stopped with Escape keeps what it found, like an internet search.
    const bool searchStopped =
        aborted && m_bDiskSearchMode && (job == j::JobLoadDirs || job == j::JobLoadDirSimilars);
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
    case j::JobChangeDirs:
        aborted ? dirsChangeAborted() : dirsChanged();
        break;
    case j::JobNone:
        break;
    }
    if (searchStopped && !m_images.empty())
        emit promptRequested(SearchStopped);
}

void canvasModel::loadingStarted()
{
    setState(Loading);
    emit promptRequested(NoPrompt);
    emit updateRequested();
}

void canvasModel::loadingThumbsDBStarted()
{
    m_bLoadingThumbsDB = true;
    emit updateRequested();
}

void canvasModel::loadingThumbsDBCompleted()
{
    m_bLoadingThumbsDB = false;
}

void canvasModel::repaintRequested()
{
    if (m_sortMode == SortBySimilarity)
        copyDownloadedSimilarItems();
    else if (m_sortMode == ListInet)
        m_controller.calculate(false);
    bool empty;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        empty = m_images.empty();
    }
    if (!empty)
        emit frameRequested();
}

void canvasModel::updateStatusBarRequested()
{
    QString dirsText, filesText;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        dirsText = QString::number(dirs().m_setLoaded.size());
        filesText = QString::number(m_images.size());
    }
    sendStatus(dirsText, filesText);
}

void canvasModel::updateStatusBar2Requested(unsigned int dirsDone, unsigned int filesDone)
{
    sendStatus(QString::number(dirsDone), QString::number(filesDone));
}

void canvasModel::loadCompleted()
{
    m_bInetResults = false;
    m_bSimilarResults = false;
    _loadCompleted(true, false);
}

void canvasModel::loadAborted()
{
    m_bInetResults = false;
    m_bSimilarResults = false;
    setState(DirsChanged);
    reset();
    emit listsReleased();
    emit updateRequested();
}

void canvasModel::loadSimilarCompleted()
{
    m_bInetResults = false;
    m_bSimilarResults = true;
    emit deSelectDirs();
    // A stopped load asked for no last frame: the results ranked so far are shown.
    if (m_sortMode == SortBySimilarity)
        copyDownloadedSimilarItems();
    _loadCompleted(false, true);
}

void canvasModel::inetLoadCompleted()
{
    emit deSelectDirs();
    m_bInetResults = true;
    m_bSimilarResults = false;
    _loadCompleted(true, false);
}

void canvasModel::inetLoadFailed(const QString& errStr)
{
    emit deSelectDirs();
    m_bInetResults = false;
    m_bSimilarResults = false;
    emit internetSearchFailed(errStr);
    _loadCompleted(false, false);
}

void canvasModel::inetLoadSimilarCompleted()
{
    emit deSelectDirs();
    m_bInetResults = true;
    m_bSimilarResults = true;
    _loadCompleted(false, true);
    emit sortModeChanged();
}

void canvasModel::colorSortStarted()
{
    m_bPaintSuspended = true;
    setState(Sorting);
}

void canvasModel::newColorSort()
{
    if (m_sortMode == SortByColor)
        emit updateRequested();
}

void canvasModel::colorSortCompleted()
{
    m_bPaintSuspended = false;
    if (m_sortMode == SortByColor)
        emit updateRequested();
    setState(Idle);
}

void canvasModel::_loadCompleted(bool startSort, bool showSimilar)
{
    {
        // The last writer of the lists has finished once the lock is free.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
    }
    // Counted before the explorer lets the searched folders go (a folder change that
    // may run at once on the worker).
    const qsizetype loadedFolders = folderCounts().folders;
    if (m_bDiskSearchMode) {
        emit deSelectDirs();
        if (m_images.empty()) {
            setState(Idle);
            emit promptRequested(NoImagesFound);
            return;
        }
        m_bDiskSearchMode = false;
        m_worker.setFilterActive(false);
        {
            std::lock_guard<TLMutex> guard(m_canvasMutex);
            dirs().m_setLoaded.clear();
        }
        emit promptRequested(NoPrompt);
    }
    if (!m_images.empty()) {
        // No job runs now (the worker reported); the lists are this thread's.
        {
            std::lock_guard<TLMutex> guard(m_canvasMutex);
            fillSortedLists();
        }
        if (startSort) {
            m_controller.reset(false);
            setSortMode(SortByColor, false);
            startColorSort();
        } else {
            if (showSimilar)
                setSortMode(SortBySimilarity, true);
            m_bResortPending = true;
            setState(Idle);
        }
        if (m_bInetResults)
            sendStatus("-", QString::number(m_images.size()));
        else
            sendStatus(QString::number(loadedFolders), QString::number(m_images.size()));
        m_uNumSelected = 0;
        sendSelection("0");
    } else {
        setState(Idle);
    }
    emit promptRequested(NoPrompt);
}

// --- disk search ------------------------------------------------------------------
// The start of a search is in canvasmodel_search.cpp.

void canvasModel::searchDiskAborted()
{
    setState(Idle);
    m_bPaintSuspended = false;
    m_bDiskSearchMode = false;
    dirsChangeAborted();
}

void canvasModel::stopSearchDisk()
{
    m_bDiskSearchMode = false;
    m_worker.setFilterActive(false);
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        dirs().m_setLoaded.clear();
    }
    emit promptRequested(NoPrompt);
}
