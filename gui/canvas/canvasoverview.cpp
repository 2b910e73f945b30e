/*
 * Indexes the map's records by place in one walk over the list and has a scaled picture of the map
 * made in the background. update() must come first, with the list's lock held: it sorts list
 * positions by place and passes a job to startBuild(). The pool thread makes the mosaic and posts
 * takeMosaic(), which stores it on the owner's thread and starts the job waiting in m_pNext.
 * recordsIn() and framedRecords() can use the new index at once, while mosaicFor() offers the last
 * mosaic that arrived.
 */
#include "canvas/canvasoverview.h"

#include "canvas/canvaspainter.h"
#include "base/logcategories.h"
#include "base/threadhandoff.h"
#include "thumbs/thumbnail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <limits>

using lumetra::controllerImage;
using lumetra::mapView;

namespace {

// Marks a record without a place. update() refuses maps and lists that reach this number, so no
// real cell or position can equal it.
constexpr std::uint32_t m_NoCell = std::numeric_limits<std::uint32_t>::max();

// The map places a range of canvas pixels meets along one axis, each once: the
// places of the columns (or rows) from..to, wrapped onto the map.
std::vector<unsigned int> placesAlong(double from, double to, double origin, double cell, unsigned int places)
{
    std::vector<unsigned int> out;
    const double first = std::floor((from - origin) / cell);
    const double last = std::floor((to - origin) / cell);
    // The negated test also catches NaN and a reversed range; like a range as wide as the map,
    // they give every place once.
    if (!(last >= first) || last - first + 1 >= places) {
        out.resize(places);
        for (unsigned int i = 0; i < places; ++i)
            out[i] = i;
        return out;
    }
    for (double c = first; c <= last; ++c) {
        // fmod keeps the sign: with 8 places, column -1 gives -1 and wraps to 7, so columns -1 to
        // 1 become 7, 0, 1.
        const double m = std::fmod(c, double(places));
        out.push_back(unsigned(m < 0 ? m + places : m));
    }
    return out;
}

} // namespace

canvasOverview::canvasOverview(std::function<void()> ready)
    : m_Ready(std::move(ready)), m_pPool(std::make_unique<QThreadPool>())
{
    m_pPool->setMaxThreadCount(1);
}

canvasOverview::~canvasOverview()
{
    // A running job uses this object's members, so it has to end before they are destroyed;
    // clear() only drops jobs that have not started.
    m_pPool->clear();
    m_pPool->waitForDone();
}

void canvasOverview::update(const imageList& records, const mapView& view, QRgb background)
{
    const stamp now{records.size(), records.data(), view.placesX, view.placesY, view.spacing, background};
    if (m_bWalked && !m_bChanged && now == m_Walked)
        return;
    m_bChanged = false;
    m_Walked = now;
    // Stays false if the map is refused below, so recordsIn() will not use the old index with it.
    m_bWalked = false;
    // Multiplied in 64 bits: 70000 by 70000 places is 4.9 billion, which 32 bits cannot hold.
    const std::uint64_t cells = std::uint64_t(view.placesX) * view.placesY;
    if (cells == 0 || cells >= m_NoCell || records.size() >= m_NoCell || !(view.cellWidth > 0) ||
        !(view.cellHeight > 0))
        return;

    QElapsedTimer clock;
    clock.start();
    auto work = std::make_unique<job>();
    work->layout.columns = view.placesX;
    work->layout.rows = view.placesY;
    work->layout.side = canvasMosaic::sideFor(view.placesX, view.placesY, m_PixelBudget, m_MaxSide);
    work->layout.cellAspect = view.cellWidth / view.cellHeight;
    work->layout.spacing = view.spacing;
    work->layout.background = background;
    work->places.reserve(records.size());

    // Counted by place first, then the positions set out in place order.
    m_CellStart.assign(std::size_t(cells) + 1, 0);
    std::vector<std::uint32_t> cellOf(records.size(), m_NoCell);
    m_Framed.clear();
    // The flags lie in the records, not in the list, so they are fetched 16 records early to
    // shorten the wait on memory.
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + ahead < records.size())
            __builtin_prefetch(&records[i + ahead]->m_uFlags);
        const auto* t = static_cast<const thumbnail*>(records[i].get());
        if ((t->m_uFlags & thumbnail::m_MovedOrDeletedFlag) || !(t->m_uFlags & thumbnail::m_ValidFlag))
            continue;
        const unsigned int x = t->mapXPos(), y = t->mapYPos();
        if (x >= view.placesX || y >= view.placesY)
            continue;
        const std::uint32_t c = y * view.placesX + x;
        cellOf[i] = c;
        // Counted one slot late so that the sums below become starts: 2, 0 and 1 records in three
        // places give 0, 2, 0, 1 and then 0, 2, 2, 3.
        ++m_CellStart[c + 1];
        if (canvasPainter::selectedLooking(*t))
            m_Framed.push_back(std::uint32_t(i));
        work->places.push_back({x, y, t->m_Small.isNull() ? t->m_Thumb : t->m_Small});
    }
    for (std::size_t c = 0; c < cells; ++c)
        m_CellStart[c + 1] += m_CellStart[c];
    m_Order.resize(m_CellStart.back());
    // A copy of the starts moves on as places fill, since recordsIn() needs m_CellStart unchanged.
    // Records sharing a place keep their list order.
    std::vector<std::uint32_t> next(m_CellStart.begin(), m_CellStart.end() - 1);
    for (std::size_t i = 0; i < cellOf.size(); ++i)
        if (cellOf[i] != m_NoCell)
            m_Order[next[cellOf[i]]++] = std::uint32_t(i);
    m_bWalked = true;
    qCDebug(lcCanvas, "map walked: %zu records in %.1f ms", records.size(), double(clock.nsecsElapsed()) / 1e6);
    startBuild(std::move(work));
}

void canvasOverview::startBuild(std::unique_ptr<job> work)
{
    if (m_bBuilding) {
        // Only the newest waits: older places are of no use once it is made.
        m_pNext = std::move(work);
        return;
    }
    m_bBuilding = true;
    m_pRunning = std::move(work);
    job* running = m_pRunning.get();
    handoffRelease(running);
    (void)QtConcurrent::run(m_pPool.get(), [this, running]() {
        handoffAcquire(running);
        running->mosaic = std::make_shared<const canvasMosaic>(running->layout, running->places);
        running->places.clear();
        handoffRelease(running);
        {
            const std::lock_guard<std::mutex> lock(m_DoneMutex);
            m_bDone = true;
        }
        QMetaObject::invokeMethod(this, "takeMosaic", Qt::QueuedConnection);
    });
}

void canvasOverview::takeMosaic()
{
    {
        const std::lock_guard<std::mutex> lock(m_DoneMutex);
        if (!m_bDone)
            return;
        m_bDone = false;
    }
    handoffAcquire(m_pRunning.get());
    m_pPool->waitForDone(); // the job's last steps after the call was posted
    m_pMosaic = std::move(m_pRunning->mosaic);
    m_pRunning.reset();
    // Cleared before the next start, or startBuild() would put the job back in m_pNext instead of
    // running it.
    m_bBuilding = false;
    if (m_pNext)
        startBuild(std::move(m_pNext));
    if (m_Ready)
        m_Ready();
}

void canvasOverview::waitForMosaic()
{
    // Loops because takeMosaic(), delivered here without an event loop, may start the waiting job.
    while (m_bBuilding) {
        m_pPool->waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

const canvasMosaic* canvasOverview::mosaicFor(const mapView& view, qreal dpr) const
{
    if (!m_pMosaic || m_pMosaic->isNull())
        return nullptr;
    const canvasMosaic::layout& l = m_pMosaic->shape();
    if (l.columns != view.placesX || l.rows != view.placesY)
        return nullptr;
    // The longer side counts, in device pixels: a cell of 8 by 5 passes the limit of 12 at a ratio
    // of 1, but at 2 it measures 16 and gets null.
    if (std::max(view.cellWidth, view.cellHeight) * dpr > m_MaxMosaicCell)
        return nullptr;
    return m_pMosaic.get();
}

bool canvasOverview::recordsIn(const imageList& records, const mapView& view, const QRect& rect,
                               std::vector<const controllerImage*>& out) const
{
    out.clear();
    if (!m_bWalked || m_Walked.placesX != view.placesX || m_Walked.placesY != view.placesY ||
        m_Walked.length != records.size() || m_Walked.data != records.data())
        return false;
    // right() is the last pixel inside the rectangle; the added half also finds a place that
    // begins in that pixel's first half.
    const std::vector<unsigned int> xs =
        placesAlong(rect.left(), rect.right() + 0.5, view.originX, view.cellWidth, view.placesX);
    const std::vector<unsigned int> ys =
        placesAlong(rect.top(), rect.bottom() + 0.5, view.originY, view.cellHeight, view.placesY);
    for (unsigned int y : ys) {
        for (unsigned int x : xs) {
            const std::size_t c = std::size_t(y) * view.placesX + x;
            for (std::uint32_t k = m_CellStart[c]; k < m_CellStart[c + 1]; ++k)
                out.push_back(records[m_Order[k]].get());
        }
    }
    return true;
}

void canvasOverview::framedRecords(const imageList& records, std::vector<const controllerImage*>& out) const
{
    out.clear();
    // The list may have become shorter since the walk, so stale positions past its end are
    // skipped.
    for (std::uint32_t i : m_Framed)
        if (i < records.size())
            out.push_back(records[i].get());
}
