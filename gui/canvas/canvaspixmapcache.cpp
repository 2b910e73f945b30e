#include "canvas/canvaspixmapcache.h"

#include "core/threadhandoff.h"
#include "thumbs/thumbnail.h"

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>

namespace {

// The raster paint engine copies these formats without converting them.
QImage drawable(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied)
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

// A level is worth making while it is at least this large.
constexpr int m_MinLevelSide = 8;

} // namespace

canvasPixmapCache::canvasPixmapCache(QObject* owner, std::function<void()> ready)
    : m_pOwner(owner), m_Ready(std::move(ready)), m_pPool(std::make_unique<QThreadPool>())
{
    // Leaves a core to the GUI thread, which paints while the levels are made.
    m_pPool->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

canvasPixmapCache::~canvasPixmapCache()
{
    // The jobs hold copies of their pictures only; their results, posted to the owner,
    // are dropped with the owner's events.
    ++m_uGeneration;
    m_pPool->clear();
    m_pPool->waitForDone();
}

QImage canvasPixmapCache::halved(const QImage& source)
{
    const QImage picture = drawable(source);
    const int w = picture.width() / 2;
    const int h = picture.height() / 2;
    if (w < 1 || h < 1)
        return picture;
    QImage out(w, h, picture.format());
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(2 * y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(2 * y + 1));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
            // Two channels at a time: 0x00ff00ff masks leave room for the sum of four.
            std::uint32_t rb = 0, ag = 0;
            for (std::uint32_t v : p) {
                rb += v & 0x00ff00ffu;
                ag += (v >> 8) & 0x00ff00ffu;
            }
            rb = ((rb + 0x00020002u) >> 2) & 0x00ff00ffu;
            ag = ((ag + 0x00020002u) >> 2) & 0x00ff00ffu;
            o[x] = rb | (ag << 8);
        }
    }
    return out;
}

void canvasPixmapCache::request(const thumbnail* record, entry& e, const QImage& thumb)
{
    e.pending = true;
    m_waiting.push_back({record, e.thumbKey, thumb});
    if (m_waiting.size() >= m_BatchSize)
        flush();
}

void canvasPixmapCache::flush()
{
    if (m_waiting.empty())
        return;
    // One job per batch: starting a pool job per record costs more than halving a
    // small picture. The batch goes to the pool and its results come back through
    // the owner's event queue; both handoffs are marked for the thread sanitizer.
    // The cache owns the batch until its results are stored, so that one whose
    // results never arrive (the owner went first) is freed with the cache.
    auto owned = std::make_unique<batch>();
    batch* work = owned.get();
    work->jobs.swap(m_waiting);
    work->generation = m_uGeneration;
    m_batches.push_back(std::move(owned));
    handoffRelease(work);
    (void)QtConcurrent::run(m_pPool.get(), [this, work]() {
        handoffAcquire(work);
        work->levels.reserve(work->jobs.size());
        for (const job& j : work->jobs)
            work->levels.push_back(makeLevels(j.thumb));
        handoffRelease(work);
        QMetaObject::invokeMethod(
            m_pOwner, [this, work]() { finish(work); }, Qt::QueuedConnection);
    });
}

void canvasPixmapCache::finish(batch* work)
{
    handoffAcquire(work);
    for (std::size_t i = 0; i < work->jobs.size(); ++i)
        store(work->jobs[i].record, work->jobs[i].thumbKey, work->generation, work->levels[i]);
    const auto it = std::find_if(m_batches.begin(), m_batches.end(),
                                 [work](const std::unique_ptr<batch>& b) { return b.get() == work; });
    if (it != m_batches.end())
        m_batches.erase(it);
}

canvasPixmapCache::levelSet canvasPixmapCache::makeLevels(const QImage& thumb)
{
    // Only levels that exact copies are made from are kept: a picture drawn larger
    // is scaled from the thumbnail itself, and a third more memory per record for a
    // few such pictures on screen would not pay.
    levelSet levels;
    QImage above = thumb;
    int kept = 0;
    while (kept < m_Levels && above.width() / 2 >= m_MinLevelSide && above.height() / 2 >= m_MinLevelSide) {
        above = halved(above);
        if (above.width() <= m_MaxExactSide && above.height() <= m_MaxExactSide)
            levels[kept++] = above;
    }
    return levels;
}

void canvasPixmapCache::store(const thumbnail* record, qint64 thumbKey, unsigned int generation,
                              const levelSet& levels)
{
    if (generation != m_uGeneration)
        return;
    const auto it = m_entries.find(record);
    if (it == m_entries.end() || it->thumbKey != thumbKey)
        return;
    it->levels = levels;
    it->pending = false;
    it->made = true;
    // One repaint for a whole batch of results.
    if (!m_bReadyPosted && m_Ready) {
        m_bReadyPosted = true;
        QMetaObject::invokeMethod(
            m_pOwner,
            [this]() {
                m_bReadyPosted = false;
                m_Ready();
            },
            Qt::QueuedConnection);
    }
}

canvasPixmapCache::answer canvasPixmapCache::picture(const thumbnail& record, const QSize& size, qint64& pixelBudget)
{
    const QImage& thumb = record.m_Thumb;
    if (thumb.isNull() || size.width() <= 0 || size.height() <= 0)
        return {&thumb, false, true};
    const bool small = size.width() <= m_MaxExactSide && size.height() <= m_MaxExactSide;
    if (!small && (size.width() * 2 > thumb.width() || size.height() * 2 > thumb.height()))
        return {&thumb, false, true}; // shown near its own size: scaled while drawing

    entry& e = m_entries[&record];
    if (e.thumbKey != thumb.cacheKey()) {
        e = entry();
        e.thumbKey = thumb.cacheKey();
    }
    if (e.exact.size() == size)
        return {&e.exact, true, true};
    const bool steady = e.lastSize == size;
    e.lastSize = size;

    if (!e.made) {
        if (!e.pending)
            request(&record, e, thumb);
        return {&thumb, false, true, true}; // the levels' arrival asks for the next frame
    }
    // The smallest level that is still at least as large as the wanted size.
    const QImage* source = &thumb;
    for (const QImage& level : e.levels) {
        if (level.isNull() || level.width() < size.width() || level.height() < size.height())
            break;
        source = &level;
    }
    if (!small || !steady)
        return {source, false, true};
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixelBudget < pixels)
        return {source, false, false};
    pixelBudget -= pixels;
    e.exact = drawable(source->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return {&e.exact, true, true};
}

void canvasPixmapCache::clear()
{
    ++m_uGeneration;
    m_waiting.clear();
    m_pPool->clear();
    m_entries.clear();
}

void canvasPixmapCache::waitForLevels()
{
    flush();
    m_pPool->waitForDone();
    QCoreApplication::sendPostedEvents(m_pOwner, QEvent::MetaCall);
}
