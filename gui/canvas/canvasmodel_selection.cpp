// The model's operations on the selection: selecting one, a region, all, none or the
// rest, the bookkeeping after files were moved or deleted, and the re-sort that
// cleans up after them.
#include "canvas/canvasmodel.h"

#include "folders/fileoperations.h"

#include <algorithm>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

thumbnail* asRecord(const refPtr<controllerImage>& p)
{
    return static_cast<thumbnail*>(p.get());
}

// A moved or deleted record stays in the lists, undrawn, until the next re-sort: no
// walk over the selection may choose it, or an operation would report its file as
// failed although the user never saw it.
bool gone(const controllerImage& p)
{
    return (p.m_uFlags & thumbnail::m_MovedOrDeletedFlag) != 0;
}

} // namespace

// --- selecting ------------------------------------------------------------------------

// The selection bits share the flag word with the visible bit that a sort or a layout
// writes on the worker thread, and the worker appends to m_images while it loads: the
// three walks below hold the canvas lock.

void canvasModel::selectAll()
{
    unsigned int count = 0;
    std::unique_lock<TLMutex> guard(m_canvasMutex);
    for (const refPtr<controllerImage>& p : m_images) {
        if (gone(*p))
            continue;
        thumbnail* t = asRecord(p);
        t->m_uFlags |= thumbnail::m_SelectFlag;
        t->m_uFlags &= thumbnail::m_PreSelectMask;
        ++count;
    }
    m_uNumSelected = count;
    guard.unlock();
    sendSelection(QString::number(m_uNumSelected));
    emit updateRequested();
}

void canvasModel::undoSelection()
{
    if (m_uNumSelected == 0)
        return;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        for (const refPtr<controllerImage>& p : m_images)
            asRecord(p)->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
    }
    m_uNumSelected = 0;
    sendSelection(QStringLiteral("0"));
    emit updateRequested();
}

void canvasModel::invertSelection()
{
    unsigned int count = 0;
    std::unique_lock<TLMutex> guard(m_canvasMutex);
    for (const refPtr<controllerImage>& p : m_images) {
        thumbnail* t = asRecord(p);
        if ((t->m_uFlags & thumbnail::m_SelectFlag) || gone(*p)) {
            t->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
        } else {
            t->m_uFlags |= thumbnail::m_SelectFlag;
            t->m_uFlags &= thumbnail::m_PreSelectMask;
            ++count;
        }
    }
    m_uNumSelected = count;
    guard.unlock();
    sendSelection(QString::number(m_uNumSelected));
    emit updateRequested();
}

void canvasModel::toggle(thumbnail* record)
{
    if (record->m_uFlags & thumbnail::m_SelectFlag) {
        record->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
        --m_uNumSelected;
    } else {
        record->m_uFlags |= thumbnail::m_SelectFlag;
        record->m_uFlags &= thumbnail::m_PreSelectMask;
        ++m_uNumSelected;
    }
}

void canvasModel::selectionRectChanged(const QRect& rect, bool select)
{
    unsigned int count = 0;
    for (const refPtr<controllerImage>& p : m_images) {
        thumbnail* t = asRecord(p);
        if (p->visible() && !gone(*p) && QRect(QPoint(p->m_iLeft, p->m_iTop), QPoint(p->m_iRight - 1, p->m_iBottom - 1)).intersects(rect)) {
            if (select) {
                t->m_uFlags |= thumbnail::m_SelectFlag;
                t->m_uFlags &= thumbnail::m_PreSelectMask;
            } else {
                t->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
            }
        }
        if (t->m_uFlags & thumbnail::m_SelectFlag)
            ++count;
    }
    m_uNumSelected = count;
    emit updateRequested();
}

QList<thumbnail*> canvasModel::selectedRecords()
{
    {
        // The last writer of the list has finished once the lock is free.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
    }
    QList<thumbnail*> selected;
    for (const refPtr<controllerImage>& p : m_images)
        if (p->m_uFlags & thumbnail::m_SelectFlag)
            selected.append(asRecord(p));
    return selected;
}

// --- after files went away ----------------------------------------------------------------

void canvasModel::filesWentAway(const fileOpResult& r)
{
    emit startWorking();
    for (const QString& folder : r.sourceFolders) {
        dirs().updateDir(folder);
        emit refreshFileSystemPath(folder);
    }
    emit stoppedWorking();
    m_uNumSelected -= std::min(m_uNumSelected, r.done);
    m_uNumMovedOrDeleted += r.done;
    sendCounts();
}

void canvasModel::afterFilesWentAway(unsigned int gone)
{
    if (gone > 0) {
        emit imageClicked(nullptr);
        if (m_bResortOnMoveDelete) {
            resort();
            return;
        }
    }
    setState(Idle);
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
        showDuplicates();
        setState(Idle);
        return;
    }
    if (m_uNumMovedOrDeleted > 0) {
        cleanupMovedOrDeleted();
        sendCounts();
    }
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
    }
    if (!m_images.empty()) {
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

void canvasModel::sendCounts()
{
    // The records that went away are no longer counted; the folder count is the one
    // last reported.
    const unsigned int all = unsigned(m_images.size());
    const unsigned int shown = all - std::min(all, m_uNumMovedOrDeleted);
    sendStatus(m_strNumDirs, QString::number(shown));
    sendSelection(QString::number(m_uNumSelected));
}

void canvasModel::cleanupMovedOrDeleted()
{
    if (m_uNumMovedOrDeleted == 0)
        return;
    const auto gone = [](const refPtr<controllerImage>& p) { return (p->m_uFlags & thumbnail::m_MovedOrDeletedFlag) != 0; };
    // The rest in name order; the name, date and size lists are made from it as after
    // a load (the name list comes out the same).
    imageList rest;
    rest.reserve(m_imagesByName.size());
    for (const refPtr<controllerImage>& p : m_imagesByName)
        if (!gone(p))
            rest.push_back(p);
    m_images.swap(rest);
    m_imagesByName.clear();
    m_imagesByDate.clear();
    m_imagesBySize.clear();
    fillSortedLists();
    {
        // The searcher's results are read under the lock it takes itself.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        lumetra::resultMap<controllerImage>* results = m_searcher.dynamicSearchResults();
        if (results) {
            for (auto it = results->begin(); it != results->end();)
                it = gone(it->second) ? results->erase(it) : std::next(it);
        }
    }
    m_uNumExpected = unsigned(m_images.size());
    m_uNumMovedOrDeleted = 0;
}
