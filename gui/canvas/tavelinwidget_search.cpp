// The canvas's part of a search: the disk search's states and prompts, and the start
// of a search from the search panel (disk or internet).
#include "canvas/tavelinwidget.h"

#include "panels/tlmsgwidget.h"
#include "search/searchoptions.h"

#include <QPushButton>

#include <mutex>

// Arms a disk search without loading anything. The options are kept in m_searchOptions until a
// folder selection leads to diskSearchDirsChanged, whose button calls searchFolder, and that
// starts the job. Painting stays suspended until download lifts it.
void tavelinWidget::searchDisk(const searchOptions& options)
{
    setState(AwaitingSearchDir);
    hideMsgWidgets();
    m_bPaintSuspended = true;
    update();
    m_bDiskSearchMode = true;
    m_searchOptions = options;
    m_pMsgWidget->reset();
    m_pMsgWidget->setText(tr("Please select a search folder from the explorer!"));
    connect(m_pMsgWidget->addButton(tr("Stop")), &QPushButton::clicked, this, &tavelinWidget::searchDiskAborted);
    m_pMsgWidget->show();
}

void tavelinWidget::diskSearchDirsChanged()
{
    setState(AwaitingSearchDir);
    hideMsgWidgets();
    const unsigned int files = dirs().numFiles();
    m_pMsgWidget->reset();
    // An empty folder set is told apart from folders without images, so the prompt asks for a
    // first folder in one case and for another one in the other. The button that starts the search
    // appears only when there are images to search.
    if (dirs().m_mapDirs.isEmpty()) {
        // Every folder deselected: the search waits for one as at its start.
        m_pMsgWidget->setText(tr("Please select a search folder from the explorer!"));
    } else if (files > 0) {
        m_pMsgWidget->setText(tr("Folder contains %1 images.").arg(files) + addFoldersHint());
        QPushButton* search = m_pMsgWidget->addButton(tr("Search images"));
        search->setMinimumWidth(m_SearchButtonMinWidth);
        connect(search, &QPushButton::clicked, this, &tavelinWidget::searchFolder);
    } else {
        m_pMsgWidget->setText(tr("Selected folder does not contain any images.\nPlease select another search folder."));
    }
    connect(m_pMsgWidget->addButton(tr("Stop")), &QPushButton::clicked, this, &tavelinWidget::searchDiskAborted);
    m_pMsgWidget->show();
    update();
}

void tavelinWidget::searchFolder()
{
    setState(Searching);
    hideMsgWidgets();
    // download() takes a non-const reference, marks the examples in it and at its end assigns it
    // to m_searchOptions, so it is given a copy and not the member itself.
    searchOptions options = m_searchOptions;
    download(options);
}

void tavelinWidget::download(searchOptions& options)
{
    m_bPaintSuspended = false;
    // Only an internet search needs a keyword; a disk search may run with an empty query. The
    // return comes before waitForWorker(), so a running job and the searcher's targets stay as
    // they are.
    if (options.source != searchOptions::m_SourceDisk && options.query.isEmpty()) {
        m_pMsgWidget->reset();
        m_pMsgWidget->setText(tr("Please enter a keyword !"));
        connect(m_pMsgWidget->addButton(tr("Stop")), &QPushButton::clicked, this, &tavelinWidget::hideMsgWidgets);
        m_pMsgWidget->show();
        return;
    }
    // A new search must not overlap a job that still feeds the searcher.
    waitForWorker();

    // Cleared even when there are no examples: numTargets() below decides between a similarity
    // search and a plain one, and must not count targets of the previous search.
    m_searcher.clearTargets();
    if (!options.examples.isEmpty()) {
        // A sketch or colour search uses the first example alone, and only if it is already
        // flagged valid. Without that flag no target is added and the search runs as a plain one.
        // In the other branch every example becomes a target and is flagged valid first.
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
    hideMsgWidgets();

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
        // The worker queues nothing when its folder set is empty, so no job report follows in that
        // case.
        m_worker.search(true);
    } else {
        setSortMode(ListAll, true);
        m_worker.search(false);
    }
}
