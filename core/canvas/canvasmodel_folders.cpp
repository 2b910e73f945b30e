// The model's folder part: the folder set, the folder changes the explorer asks for,
// the load of the chosen folders onto the canvas and its end.
#include "canvas/canvasmodel.h"

#include <mutex>

canvasModel::folderCount canvasModel::folderCounts() const
{
    return {m_folders.m_mapDirs.size(), m_folders.numFiles(), m_folders.dirty()};
}

QStringList canvasModel::rememberedFolders() const
{
    const QSet<QString>& remembered = m_bRecursiveLoad ? m_folders.m_setRecursiveRoots : m_folders.m_setLoaded;
    QStringList folders;
    for (const QString& folder : remembered)
        folders.append(m_folders.symLinkName(folder));
    return folders;
}

tavelinWorker::folderLoad canvasModel::folderLoadRequest(bool similar) const
{
    tavelinWorker::folderLoad request;
    request.folders = m_folders;
    request.similar = similar;
    request.filtered = m_bFilterActive;
    request.filter = m_searchOptions.filter;
    request.namePattern = m_searchOptions.query;
    request.ranked = m_searchCounts.similarShown;
    return request;
}

void canvasModel::changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd)
{
    stopLoadOrSort();
    setActivity(ScanningDirs);
    emit updateRequested();
    if (m_bChangeRunning) {
        // The worker's change started from the set as it was: this one waits for its
        // result and starts from there.
        m_pendingRemove = (m_pendingRemove - dirsToAdd) | dirsToRemove;
        m_pendingAdd = (m_pendingAdd - dirsToRemove) | dirsToAdd;
        m_bChangePending = true;
    } else {
        m_bChangeRunning = true;
        m_worker.changeDirs(m_folders, dirsToRemove, dirsToAdd, m_bRecursiveLoad);
    }
    sendStatus(m_Unknown, m_Unknown);
    sendSelection(m_Unknown);
}

void canvasModel::dirsChanged()
{
    if (diskSearchMode()) {
        diskSearchDirsChanged();
        return;
    }
    setActivity(Idle);
    if (m_bLoadWhenScanned) {
        load();
        m_bLoadWhenScanned = false;
        return;
    }
    const folderCount count = folderCounts();
    if (count.dirty) {
        setActivity(DirsChanged);
        emit promptRequested(LoadPrompt);
        sendStatus(m_Unknown, m_Unknown);
        sendSelection(m_Unknown);
    } else {
        setActivity(Idle);
        emit sortModeChanged();
        if (m_state.running != canvasState::search::Internet) {
            // The explorer lets the folders of a finished disk search go while their
            // results stay on the canvas: the figure keeps the folders they came from.
            const bool resultsOfFoldersGone = count.folders == 0 && !m_images.all().empty();
            sendStatus(resultsOfFoldersGone ? m_iStatusFolders : int(count.folders), int(m_images.all().size()));
            m_selection.reset();
            sendSelection(0);
        }
        emit promptRequested(NoPrompt);
        // The same folders chosen again: they are scanned for what changed meanwhile.
        if (m_bWatchFolders)
            reload();
    }
    emit updateRequested();
}

void canvasModel::dirsChangeAborted()
{
    // Escape while the folders of a disk search are scanned ends that search.
    canvasState next = m_state;
    if (next.running == canvasState::search::Disk)
        next.running = canvasState::search::None;
    next.paintSuspended = false;
    setState(next, true);
    emit promptRequested(NoPrompt);
    const QSet<QString>& last = m_bRecursiveLoad ? m_folders.m_setRecursiveRoots : m_folders.m_setLoaded;
    emit lastLoadedDirs(QStringList(last.begin(), last.end()));
    setActivity(Idle);
    emit sortModeChanged();
    emit updateRequested();
}

bool canvasModel::load()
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
        // The load starts from no folder loaded; the worker reports each one it loads.
        m_folders.m_setLoaded.clear();
        m_worker.load(folderLoadRequest(false));
        watchLoadedFolders();
    } else {
        reset();
        emit updateRequested();
    }
    return true;
}

void canvasModel::loadWhenScanned()
{
    m_bLoadWhenScanned = true;
}

void canvasModel::showImages(const imageList& records)
{
    waitForWorker();
    reset();
    emit listsReleased();
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        m_images.all() = records;
    }
    m_controller.reset(false);
    setSortMode(ListAll, false);
    setResults(canvasState::results::Files);
    showLoaded(true, false);
}

void canvasModel::folderLoaded(const QString& path, bool loaded)
{
    if (loaded)
        m_folders.m_setLoaded.insert(path);
    else
        m_folders.m_setLoaded.remove(path);
}

void canvasModel::loadedFoldersCleared()
{
    m_folders.m_setLoaded.clear();
}

void canvasModel::loadCompleted()
{
    setResults(canvasState::results::Files);
    showLoaded(true, false);
}

void canvasModel::loadAborted()
{
    setResults(canvasState::results::Files);
    setActivity(DirsChanged);
    reset();
    emit listsReleased();
    emit updateRequested();
}

void canvasModel::showLoaded(bool startSort, bool showSimilar)
{
    // Counted before the explorer lets the searched folders go (a folder change that
    // may start at once).
    const qsizetype loadedFolders = folderCounts().folders;
    if (diskSearchMode()) {
        if (m_images.all().empty()) {
            emit deSelectDirs();
            setActivity(Idle);
            emit promptRequested(NoImagesFound);
            return;
        }
        setSearchRunning(canvasState::search::None);
        m_bFilterActive = false;
        // Before the explorer lets the folders go: the change it asks for starts from
        // a set in which the searched folders count as not loaded.
        m_folders.m_setLoaded.clear();
        emit deSelectDirs();
        emit promptRequested(NoPrompt);
    }
    if (!m_images.all().empty()) {
        if (inetResults() || !m_images.ordersCurrent()) {
            // The sort of the last load may still be stopping; it reads the list. (A
            // plain folder load made the orders on the worker already.)
            std::lock_guard<TLMutex> guard(m_images.mutex());
            m_images.makeOrders(inetResults(), m_internetSource == searchSource::Yahoo);
        }
        if (startSort) {
            m_controller.reset(false);
            setSortMode(SortByColor, false);
            startColorSort();
        } else {
            if (showSimilar)
                setSortMode(SortBySimilarity, true);
            m_bResortPending = true;
            setActivity(Idle);
        }
        const int shown = int(m_images.all().size());
        sendStatus(inetResults() ? m_Unknown : int(loadedFolders), shown);
        m_selection.reset();
        sendSelection(0);
    } else {
        setActivity(Idle);
    }
    emit promptRequested(NoPrompt);
}
