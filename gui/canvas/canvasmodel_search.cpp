// The model's part of a search: the disk search's states, and the start of a search
// from the search panel (disk or internet).
#include "canvas/canvasmodel.h"

#include "search/searchoptions.h"

#include <mutex>

void canvasModel::searchDisk(const searchOptions& options)
{
    setState(AwaitingSearchDir);
    emit promptRequested(NoPrompt);
    m_bPaintSuspended = true;
    emit updateRequested();
    m_bDiskSearchMode = true;
    m_searchOptions = options;
    emit promptRequested(SearchFolderPrompt);
}

void canvasModel::diskSearchDirsChanged()
{
    setState(AwaitingSearchDir);
    // Every folder deselected: the search waits for one as at its start.
    emit promptRequested(folderCounts().folders == 0 ? SearchFolderPrompt : SearchFolderChosen);
    emit updateRequested();
}

void canvasModel::searchFolder()
{
    setState(Searching);
    emit promptRequested(NoPrompt);
    searchOptions options = m_searchOptions;
    download(options);
}

void canvasModel::download(searchOptions& options)
{
    m_bPaintSuspended = false;
    if (options.source != searchOptions::m_SourceDisk && options.query.isEmpty()) {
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
    m_worker.setSearchFilter(options.filter, options.query);
    m_worker.setQuery(options.query);
    emit promptRequested(NoPrompt);

    // reset() switches the filters off, so they are switched on after it.
    if (options.source != searchOptions::m_SourceDisk) {
        reset();
        m_worker.setFilterActive(true);
        m_controller.reset(true);
        m_iInetSearchService = options.source == searchOptions::m_SourceYahoo ? 0 : 1;
        const bool yahoo = m_iInetSearchService == 0;
        if (targets) {
            m_bInetSimilarSearch = true;
            setSortMode(SortBySimilarity, true);
        } else {
            m_bInetKeywordSearch = true;
            setSortMode(ListInet, true);
        }
        m_worker.loadFromNet(targets, yahoo);
        return;
    }
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        dirs().m_setLoaded.clear();
    }
    reset();
    m_worker.setFilterActive(true);
    m_controller.reset(true);
    if (targets) {
        m_bDiskSimilarSearch = true;
        setSortMode(SortBySimilarity, true);
        m_worker.search(true);
    } else {
        setSortMode(ListAll, true);
        m_worker.search(false);
    }
}
