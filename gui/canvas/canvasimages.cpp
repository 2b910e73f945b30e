/*
 * Holds the loaded records in one full list and in lists sorted by name, date and size, which
 * share the same reference-counted records. append fills the full list, and makeOrders derives the
 * sorted ones from it. reset, append, size and snapshot lock the mutex themselves; the other
 * methods take no lock and leave that to their caller.
 */
#include "canvas/canvasimages.h"

#include "thumbs/thumbnail.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <vector>

using lumetra::controllerImage;
using lumetra::refPtr;

void canvasImages::reset(unsigned int n)
{
    std::lock_guard<TLMutex> guard(m_mutex);
    clearLists(n);
}

void canvasImages::clearLists(unsigned int reserve)
{
    // clear alone keeps the capacity, so shrink_to_fit asks for the memory of the previous load to
    // be given back.
    for (imageList* list : {&m_byName, &m_byDate, &m_bySize, &m_all}) {
        list->clear();
        list->shrink_to_fit();
    }
    m_copies.clear();
    if (reserve > 0)
        for (imageList* list : {&m_byName, &m_byDate, &m_bySize, &m_all})
            list->reserve(reserve);
}

std::size_t canvasImages::append(refPtr<controllerImage>&& record)
{
    std::lock_guard<TLMutex> guard(m_mutex);
    m_all.push_back(std::move(record));
    return m_all.size();
}

std::size_t canvasImages::size()
{
    std::lock_guard<TLMutex> guard(m_mutex);
    return m_all.size();
}

canvasImages::imageList canvasImages::snapshot(order o)
{
    std::lock_guard<TLMutex> guard(m_mutex);
    // The copy is made under the lock, so the caller can walk it while append adds to the
    // original; the records themselves stay shared.
    return list(o);
}

canvasImages::imageList& canvasImages::list(order o)
{
    switch (o) {
    case order::ByName: return m_byName;
    case order::ByDate: return m_byDate;
    case order::BySize: return m_bySize;
    case order::Copies: return m_copies;
    case order::All: break;
    }
    return m_all;
}

const canvasImages::imageList& canvasImages::list(order o) const
{
    return const_cast<canvasImages*>(this)->list(o);
}

void canvasImages::makeOrders(bool internet, bool yahoo)
{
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
    all.reserve(m_all.size());
    for (const auto& p : m_all) {
        const thumbnail* t = static_cast<const thumbnail*>(p.get());
        qint64 size = 0;
        // Local files sort by bytes, flagged internet results by pixel area, so 800 by 600 counts
        // as 480000; other internet results get 0. The factors are widened to 64 bits before they
        // are multiplied.
        if (!(t->m_uFlags & thumbnail::m_INetFlag))
            size = t->m_FileInfo.size();
        else if (t->m_uFlags & thumbnail::m_IsFromYahooFlag)
            size = qint64(t->m_YahooResult.width) * qint64(t->m_YahooResult.height);
        all.push_back({p, collator.sortKey(t->nameToSort()), internet ? QDateTime() : t->dateToSort(), size});
    }
    // Sorts pointers into all, which must not grow meanwhile, so the keys are not copied. Equal
    // entries keep the order of m_all, but reversing flips them too: sizes 9, 5a, 5b become 5b,
    // 5a, 9.
    const auto fill = [this, &all](imageList& list, auto before) {
        std::vector<const keys*> order;
        order.reserve(all.size());
        for (const keys& k : all)
            order.push_back(&k);
        std::stable_sort(order.begin(), order.end(), [&before](const keys* a, const keys* b) { return before(*a, *b); });
        list.reserve(order.size());
        for (const keys* k : order)
            list.push_back(k->record);
        if (m_bReversed)
            std::reverse(list.begin(), list.end());
    };
    m_byName.clear();
    m_byDate.clear();
    m_bySize.clear();
    // Lists without a meaningful key stay empty: internet results have no date list, and without
    // yahoo no name or size list either.
    if (!internet || yahoo) {
        fill(m_byName, [](const keys& a, const keys& b) { return a.name.compare(b.name) < 0; });
        fill(m_bySize, [](const keys& a, const keys& b) { return a.size > b.size; });
    }
    if (!internet)
        fill(m_byDate, [](const keys& a, const keys& b) { return a.date < b.date; });
}

void canvasImages::dropGone(bool internet, bool yahoo)
{
    const auto gone = [](const refPtr<controllerImage>& p) { return (p->m_uFlags & thumbnail::m_MovedOrDeletedFlag) != 0; };
    // The rest in name order; the name, date and size lists are made from it as after
    // a load (the name list comes out the same).
    imageList rest;
    // m_byName must be filled before this runs, since a record missing from it drops out of m_all
    // as well.
    rest.reserve(m_byName.size());
    for (const refPtr<controllerImage>& p : m_byName)
        if (!gone(p))
            rest.push_back(p);
    // The old list ends up in rest, so its references are released when the method returns, after
    // the new lists are made.
    m_all.swap(rest);
    makeOrders(internet, yahoo);
}
