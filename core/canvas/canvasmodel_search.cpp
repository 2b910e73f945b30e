// The model's search part: the disk search's states, the start of a search from the
// search panel (disk or internet), and the end of the internet loads.
#include "canvas/canvasmodel.h"

#include "base/defaults.h"
#include "internet/internetload.h"
#include "search/searchoptions.h"

void canvasModel::searchDisk(const searchOptions& options)
{
    stopLoadOrSort();
    canvasState next = m_state;
    next.now = AwaitingSearchDir;
    next.paintSuspended = true;
    next.running = canvasState::search::Disk;
    setState(next);
    emit promptRequested(NoPrompt);
    emit updateRequested();
    m_searchOptions = options;
    emit promptRequested(SearchFolderPrompt);
}

void canvasModel::diskSearchDirsChanged()
{
    setActivity(AwaitingSearchDir);
    // Every folder deselected: the search waits for one as at its start.
    emit promptRequested(folderCounts().folders == 0 ? SearchFolderPrompt : SearchFolderChosen);
    emit updateRequested();
}

void canvasModel::searchFolder()
{
    setActivity(Searching);
    emit promptRequested(NoPrompt);
    searchOptions options = m_searchOptions;
    download(options);
}

void canvasModel::download(searchOptions& options)
{
    setPaintSuspended(false);
    if (options.source != searchSource::Disk && options.query.isEmpty()) {
        emit promptRequested(KeywordMissing);
        return;
    }
    // A new search must not overlap a job that still feeds the searcher.
    waitForWorker();

    m_searcher.clearTargets();
    if (!options.examples.isEmpty()) {
        if (options.visualFilter == lumetra::sketchTarget || options.visualFilter == lumetra::colorTarget) {
            m_searcher.setTargetType(lumetra::target_type(options.visualFilter));
            const thumbnail& target = options.examples.first();
            if (target.m_uFlags & thumbnail::m_ValidFlag)
                m_searcher.addTarget(target);
        } else {
            m_searcher.setTargetType(lumetra::sampleTarget);
            for (thumbnail& example : options.examples) {
                example.m_uFlags |= thumbnail::m_ValidFlag;
                m_searcher.addTarget(example);
            }
            m_searcher.resetCallbackCounter();
        }
    }
    const bool targets = m_searcher.numTargets() > 0;

    m_searchOptions = options;
    emit promptRequested(NoPrompt);

    if (options.source != searchSource::Disk) {
        reset();
        // reset() switches the filter off; an internet search's results are filtered
        // by the service.
        m_bFilterActive = true;
        m_controller.reset(true);
        setInternetSource(options.source);
        setSearchRunning(canvasState::search::Internet);
        setSortMode(targets ? SortBySimilarity : ListInet, true);
        tavelinWorker::netLoad load;
        load.request.useYahoo = m_internetSource == searchSource::Yahoo;
        load.request.query = internetLoad::plusQuery(options.query);
        load.request.options = options.filter;
        load.request.wanted = targets ? m_searchCounts.similarResults : m_searchCounts.results;
        load.request.ranked = targets;
        load.request.thumbSize = defaults::thumbnailSize;
        load.request.endpoints = m_endpoints;
        load.request.deadlineMs = m_iSearchDeadlineMs;
        load.ranked = targets ? m_searchCounts.similarShown : m_searchCounts.results;
        m_worker.loadFromNet(load);
        return;
    }
    m_folders.m_setLoaded.clear();
    reset();
    // reset() switches the filter off, so it is switched on after it.
    m_bFilterActive = true;
    m_controller.reset(true);
    setSortMode(targets ? SortBySimilarity : ListAll, true);
    m_worker.load(folderLoadRequest(targets));
}

void canvasModel::searchDiskAborted()
{
    setActivity(Idle);
    dirsChangeAborted();
}

void canvasModel::stopSearchDisk()
{
    setSearchRunning(canvasState::search::None);
    m_bFilterActive = false;
    m_folders.m_setLoaded.clear();
    emit promptRequested(NoPrompt);
}

void canvasModel::loadSimilarCompleted()
{
    setResults(canvasState::results::FileSimilars);
    emit deSelectDirs();
    // A stopped load asked for no last frame: the results ranked so far are shown.
    if (m_sortMode == SortBySimilarity)
        copyDownloadedSimilarItems();
    showLoaded(false, true);
}

void canvasModel::inetLoadCompleted()
{
    emit deSelectDirs();
    setResults(canvasState::results::Internet);
    showLoaded(true, false);
}

void canvasModel::inetLoadFailed(const QString& errStr)
{
    emit deSelectDirs();
    setResults(canvasState::results::Files);
    emit internetSearchFailed(errStr);
    showLoaded(false, false);
}

void canvasModel::inetLoadSimilarCompleted()
{
    emit deSelectDirs();
    setResults(canvasState::results::InternetSimilars);
    showLoaded(false, true);
    emit sortModeChanged();
}

void canvasModel::foldersReplaced()
{
    // The canvas shows internet results now, not the folders.
    m_folders.clear();
}
