#include "canvas/canvasimages.h"

#include "base/threadhandoff.h"
#include "thumbs/thumbnail.h"

#include <QCollator>
#include <QDateTime>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <optional>
#include <utility>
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
    for (imageList* list : {&m_byName, &m_byDate, &m_bySize, &m_all}) {
        list->clear();
        list->shrink_to_fit();
    }
    m_copies.clear();
    m_bOrdersCurrent = false;
    if (reserve > 0)
        for (imageList* list : {&m_byName, &m_byDate, &m_bySize, &m_all})
            list->reserve(reserve);
}

std::size_t canvasImages::append(refPtr<controllerImage>&& record)
{
    std::lock_guard<TLMutex> guard(m_mutex);
    m_all.push_back(std::move(record));
    m_bOrdersCurrent = false;
    return m_all.size();
}

std::size_t canvasImages::append(std::vector<refPtr<controllerImage>>& records)
{
    std::lock_guard<TLMutex> guard(m_mutex);
    for (refPtr<controllerImage>& record : records)
        m_all.push_back(std::move(record));
    // The emptied references are dropped under the lock too.
    records.clear();
    m_bOrdersCurrent = false;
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

canvasImages::orderedLists canvasImages::sortOrders(const std::vector<const thumbnail*>& all,
                                                    const std::vector<std::uint32_t>& flags, bool internet, bool yahoo,
                                                    bool reversed)
{
    // The sort keys are computed once per record: comparing through QCollator and
    // QFileInfo in every step of the sort costs tens of milliseconds for a thousand
    // images. The collation keys of 100,000 names take a third of a second on one
    // core: they are made in slices on all cores, one collator to a slice.
    struct keys {
        std::size_t position;
        const thumbnail* record;
        std::uint32_t flags;
        std::optional<QCollatorSortKey> name;
        QDateTime date;
        qint64 size;
    };
    std::vector<keys> keyed;
    keyed.reserve(all.size());
    for (const thumbnail* t : all)
        keyed.push_back({keyed.size(), t, flags[keyed.size()], std::nullopt, QDateTime(), 0});
    const auto makeKeys = [internet](const QCollator& collator, keys& k) {
        const thumbnail* t = k.record;
        const bool net = k.flags & thumbnail::m_INetFlag;
        if (!net)
            k.size = t->m_FileInfo.size();
        else if (k.flags & thumbnail::m_IsFromYahooFlag)
            k.size = qint64(t->m_YahooResult.width) * qint64(t->m_YahooResult.height);
        // nameToSort() of a file, without reading the flags again.
        k.name = collator.sortKey(net ? t->nameToSort() : t->m_FileInfo.fileName());
        if (!internet)
            k.date = t->dateToSort();
    };
    constexpr std::size_t slice = 2048;
    if (keyed.size() > slice && QThread::idealThreadCount() > 1) {
        std::vector<std::pair<std::size_t, std::size_t>> slices;
        for (std::size_t begin = 0; begin < keyed.size(); begin += slice)
            slices.emplace_back(begin, std::min(keyed.size(), begin + slice));
        // Qt's pool hands the slices over and back in ways the thread sanitizer cannot
        // see: each slice is marked at both ends.
        for (const auto& range : std::as_const(slices))
            handoffRelease(&range);
        QtConcurrent::blockingMap(slices, [&keyed, &makeKeys](const std::pair<std::size_t, std::size_t>& range) {
            handoffAcquire(&range);
            const QCollator collator;
            for (std::size_t i = range.first; i < range.second; ++i)
                makeKeys(collator, keyed[i]);
            handoffRelease(&range);
        });
        for (const auto& range : std::as_const(slices))
            handoffAcquire(&range);
    } else {
        const QCollator collator;
        for (keys& k : keyed)
            makeKeys(collator, k);
    }
    const auto fill = [&keyed, reversed](std::vector<std::size_t>& list, auto before) {
        std::vector<const keys*> order;
        order.reserve(keyed.size());
        for (const keys& k : keyed)
            order.push_back(&k);
        std::stable_sort(order.begin(), order.end(), [&before](const keys* a, const keys* b) { return before(*a, *b); });
        list.reserve(order.size());
        for (const keys* k : order)
            list.push_back(k->position);
        if (reversed)
            std::reverse(list.begin(), list.end());
    };
    orderedLists orders;
    if (!internet || yahoo) {
        fill(orders.byName, [](const keys& a, const keys& b) { return a.name->compare(*b.name) < 0; });
        fill(orders.bySize, [](const keys& a, const keys& b) { return a.size > b.size; });
    }
    if (!internet)
        fill(orders.byDate, [](const keys& a, const keys& b) { return a.date < b.date; });
    return orders;
}

void canvasImages::storeOrders(const orderedLists& orders)
{
    const auto store = [this](imageList& list, const std::vector<std::size_t>& order) {
        list.clear();
        list.reserve(order.size());
        for (const std::size_t i : order)
            list.push_back(m_all[i]);
    };
    store(m_byName, orders.byName);
    store(m_byDate, orders.byDate);
    store(m_bySize, orders.bySize);
    m_bOrdersCurrent = true;
}

void canvasImages::makeOrders(bool internet, bool yahoo)
{
    std::vector<const thumbnail*> all;
    std::vector<std::uint32_t> flags;
    all.reserve(m_all.size());
    flags.reserve(m_all.size());
    for (const auto& p : m_all) {
        all.push_back(static_cast<const thumbnail*>(p.get()));
        flags.push_back(p->m_uFlags);
    }
    storeOrders(sortOrders(all, flags, internet, yahoo, m_bReversed));
}

void canvasImages::makeFolderOrdersAside()
{
    // Only this thread changes the list, so the pointers stay valid and the list the
    // same while the keys are made; the view may read it meanwhile (reads only: no
    // reference is copied without the lock).
    std::vector<const thumbnail*> all;
    std::vector<std::uint32_t> flags;
    {
        std::lock_guard<TLMutex> guard(m_mutex);
        all.reserve(m_all.size());
        flags.reserve(m_all.size());
        for (const auto& p : m_all) {
            all.push_back(static_cast<const thumbnail*>(p.get()));
            flags.push_back(p->m_uFlags);
        }
    }
    const orderedLists orders = sortOrders(all, flags, false, false, m_bReversed);
    std::lock_guard<TLMutex> guard(m_mutex);
    if (m_all.size() == all.size())
        storeOrders(orders);
}

void canvasImages::dropGone(bool internet, bool yahoo)
{
    const auto gone = [](const refPtr<controllerImage>& p) { return (p->m_uFlags & thumbnail::m_MovedOrDeletedFlag) != 0; };
    // The rest in name order; the name, date and size lists are made from it as after
    // a load (the name list comes out the same).
    imageList rest;
    rest.reserve(m_byName.size());
    for (const refPtr<controllerImage>& p : m_byName)
        if (!gone(p))
            rest.push_back(p);
    m_all.swap(rest);
    makeOrders(internet, yahoo);
}
