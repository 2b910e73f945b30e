/*
 * Changes the selection flags of the records in m_images and keeps m_uCount in step with them. The
 * methods that touch flags hold the list's mutex throughout; toggle() moves the count by one,
 * while the bulk methods set it anew at the end of their walk. The flags live in the records
 * themselves, so records() gathers the selection by walking the list.
 */
#include "canvas/canvasselection.h"

#include "thumbs/thumbnail.h"

#include <algorithm>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

bool gone(const controllerImage& p)
{
    return (p.m_uFlags & thumbnail::m_MovedOrDeletedFlag) != 0;
}

// Neither this nor deselect() locks or counts: the caller holds the mutex and updates m_uCount.
void select(thumbnail* t)
{
    t->m_uFlags |= thumbnail::m_SelectFlag;
    t->m_uFlags &= thumbnail::m_PreSelectMask;
}

void deselect(thumbnail* t)
{
    t->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
}

} // namespace

// The flag is tested and changed under one lock, so two toggles cannot both count the same change.
// The record must not be null.
void canvasSelection::toggle(thumbnail* record)
{
    std::lock_guard<TLMutex> guard(m_images.mutex());
    if (record->m_uFlags & thumbnail::m_SelectFlag) {
        deselect(record);
        --m_uCount;
    } else {
        select(record);
        ++m_uCount;
    }
}

void canvasSelection::selectAll()
{
    unsigned int count = 0;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const refPtr<controllerImage>& p : m_images.all()) {
        // Gone records are left as they are and not counted.
        if (gone(*p))
            continue;
        select(asRecord(p));
        ++count;
    }
    m_uCount = count;
}

void canvasSelection::clear()
{
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const refPtr<controllerImage>& p : m_images.all())
        deselect(asRecord(p));
    m_uCount = 0;
}

void canvasSelection::invert()
{
    unsigned int count = 0;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const refPtr<controllerImage>& p : m_images.all()) {
        thumbnail* t = asRecord(p);
        // A gone record ends up deselected whatever it was before: of 10 records with 3 selected
        // and 1 other gone, 6 are selected afterwards.
        if ((t->m_uFlags & thumbnail::m_SelectFlag) || gone(*p)) {
            deselect(t);
        } else {
            select(t);
            ++count;
        }
    }
    m_uCount = count;
}

void canvasSelection::applyRect(const QRect& rect, bool selecting)
{
    unsigned int count = 0;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const refPtr<controllerImage>& p : m_images.all()) {
        thumbnail* t = asRecord(p);
        if (p->visible() && !gone(*p) &&
            QRect(QPoint(p->m_iLeft, p->m_iTop), QPoint(p->m_iRight - 1, p->m_iBottom - 1)).intersects(rect)) {
            if (selecting)
                select(t);
            else
                deselect(t);
        }
        // Counted for every record, in the rectangle or not, since those outside keep their
        // selection and belong to the new total.
        if (t->m_uFlags & thumbnail::m_SelectFlag)
            ++count;
    }
    m_uCount = count;
}

// Each group is a start index and a length in the Copies order: (4, 3) leaves row 4 and selects 5
// and 6, and a length of 0 or 1 selects nothing. Indices are not checked against the list, so the
// groups must match its present state, and they must not overlap or a row is counted twice.
void canvasSelection::selectAllButFirst(const std::vector<std::pair<std::size_t, std::size_t>>& groups)
{
    unsigned int count = 0;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const refPtr<controllerImage>& p : m_images.all())
        p->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreSelectMask & thumbnail::m_PreDeSelectMask;
    const canvasImages::imageList& rows = m_images.list(canvasImages::order::Copies);
    for (const auto& [first, length] : groups)
        for (std::size_t i = first + 1; i < first + length; ++i) {
            rows[i]->m_uFlags |= thumbnail::m_SelectFlag;
            ++count;
        }
    m_uCount = count;
}

void canvasSelection::selectCopiesRows(const std::vector<std::size_t>& indices)
{
    unsigned int count = 0;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const refPtr<controllerImage>& p : m_images.all())
        p->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreSelectMask & thumbnail::m_PreDeSelectMask;
    const canvasImages::imageList& rows = m_images.list(canvasImages::order::Copies);
    // Indices past the end are skipped and repeated ones count once: 2, 2 and 9 in a list of 5
    // rows select one record.
    for (std::size_t i : indices)
        if (i < rows.size() && !(rows[i]->m_uFlags & thumbnail::m_SelectFlag)) {
            rows[i]->m_uFlags |= thumbnail::m_SelectFlag;
            ++count;
        }
    m_uCount = count;
}

// The pointers hold no reference and the lock ends on return, so they are good only while
// something else keeps the records alive.
QList<thumbnail*> canvasSelection::records()
{
    QList<thumbnail*> selected;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const refPtr<controllerImage>& p : m_images.all())
        if (p->m_uFlags & thumbnail::m_SelectFlag)
            selected.append(asRecord(p));
    return selected;
}

// Adjusts the count alone, without flags or lock. The subtraction is capped so that the unsigned
// count stops at 0: 3 selected less 5 gone gives 0.
void canvasSelection::forget(unsigned int goneCount)
{
    m_uCount -= std::min(m_uCount, goneCount);
}
