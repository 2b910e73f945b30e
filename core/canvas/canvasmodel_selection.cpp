// The model's selection part: the operations on the selection (canvasSelection keeps
// it), the step that applies the result of a move or delete of the selected files,
// and the re-sort that cleans up after files went away.
#include "canvas/canvasmodel.h"

#include "folders/fileoperations.h"

#include <algorithm>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

// --- selecting ------------------------------------------------------------------------

void canvasModel::selectAll()
{
    m_selection.selectAll();
    announceSelection();
    emit updateRequested();
}

void canvasModel::undoSelection()
{
    if (m_selection.count() == 0)
        return;
    m_selection.clear();
    announceSelection();
    emit updateRequested();
}

void canvasModel::invertSelection()
{
    m_selection.invert();
    announceSelection();
    emit updateRequested();
}

void canvasModel::toggle(thumbnail* record)
{
    m_selection.toggle(record);
}

void canvasModel::selectionRectChanged(const QRect& rect, bool select)
{
    m_selection.applyRect(rect, select);
    emit updateRequested();
}

void canvasModel::announceSelection()
{
    sendSelection(int(m_selection.count()));
}

// --- after files went away ----------------------------------------------------------------

void canvasModel::applyFileOperation(const fileOpResult& r)
{
    emit startWorking();
    for (const QString& folder : r.sourceFolders) {
        m_folders.updateDir(folder);
        emit refreshFileSystemPath(folder);
    }
    emit stoppedWorking();
    m_selection.forget(r.done);
    m_uNumMovedOrDeleted += r.done;
    sendCounts();
    if (r.done > 0) {
        emit imageClicked(nullptr);
        if (m_bResortOnMoveDelete) {
            resort();
            return;
        }
    }
    setActivity(Idle);
    emit updateRequested();
}

// --- re-sort and clean-up ----------------------------------------------------------------

void canvasModel::resort()
{
    // The rows of copies are found again without the files that went.
    if (m_sortMode == Duplicates) {
        leaveDuplicates();
        cleanupMovedOrDeleted();
        sendCounts();
        if (!showDuplicates())
            setActivity(Idle);
        return;
    }
    if (m_uNumMovedOrDeleted > 0) {
        cleanupMovedOrDeleted();
        sendCounts();
    }
    if (!m_images.all().empty()) {
        m_bResortPending = true;
        if (m_sortMode == SortByColor) {
            startColorSort();
            m_bResortPending = false;
            return;
        }
    }
    // The lists close the gaps at once; the map is sorted again when it is chosen.
    m_controller.calculate(true);
    emit updateRequested();
}

void canvasModel::resortAnew()
{
    // The rows of copies have no map to sort anew: the request would otherwise wait
    // and turn the next arrangement into a whole new sort.
    m_bSortAnewNext = m_sortMode != Duplicates;
    resort();
}

void canvasModel::fitMapToCanvas()
{
    m_bFitNext = m_sortMode != Duplicates;
    resort();
}

void canvasModel::sendCounts()
{
    // The records that went away are no longer counted; the folder count is the one
    // last reported.
    const unsigned int all = unsigned(m_images.all().size());
    const unsigned int shown = all - std::min(all, m_uNumMovedOrDeleted);
    sendStatus(m_iStatusFolders, int(shown));
    announceSelection();
}

void canvasModel::cleanupMovedOrDeleted()
{
    if (m_uNumMovedOrDeleted == 0)
        return;
    m_images.dropGone(inetResults(), m_internetSource == searchSource::Yahoo);
    {
        // The searcher's results are read under the lock it takes itself.
        std::lock_guard<TLMutex> guard(m_images.mutex());
        lumetra::resultMap<controllerImage>* results = m_searcher.dynamicSearchResults();
        if (results) {
            const auto gone = [](const refPtr<controllerImage>& p) {
                return (p->m_uFlags & thumbnail::m_MovedOrDeletedFlag) != 0;
            };
            for (auto it = results->begin(); it != results->end();)
                it = gone(it->second) ? results->erase(it) : std::next(it);
        }
    }
    m_uNumMovedOrDeleted = 0;
}
