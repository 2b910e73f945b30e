#include "canvas/canvaspixmapcache.h"

#include "base/heapmemory.h"
#include "base/imagehalving.h"
#include "base/threadhandoff.h"
#include "thumbs/largepicturecache.h"
#include "thumbs/thumbnail.h"
#include "thumbs/thumbnailloader.h"

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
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

canvasPixmapCache::canvasPixmapCache(QObject* owner, std::function<void()> ready, largePictureCache* large)
    : m_pOwner(owner),
      m_Ready(std::move(ready)),
      m_pLarge(large),
      m_pRest(std::make_unique<QTimer>()),
      m_pPool(std::make_unique<QThreadPool>())
{
    if (!m_pLarge) {
        m_pOwnLarge = std::make_unique<largePictureCache>();
        m_pLarge = m_pOwnLarge.get();
    }
    m_pRest->setSingleShot(true);
    m_pRest->setInterval(m_RestMs);
    QObject::connect(m_pRest.get(), &QTimer::timeout, [] { heapMemory::release(); });
    // Leaves a core to the GUI thread, which paints while the levels are made.
    m_pPool->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

canvasPixmapCache::~canvasPixmapCache()
{
    // The jobs hold copies of their pictures only; the calls that hand their results
    // over are dropped with this object.
    ++m_uGeneration;
    m_pPool->clear();
    m_pPool->waitForDone();
}

QImage canvasPixmapCache::halved(const QImage& source)
{
    return halvedImage(drawable(source));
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
    m_pRest->start();
    // A file's picture not drawn in the frame just ended is read again when it is.
    // A flush after no drawing at all (waitForLevels() after a frame) ends no frame
    // of the canvas's.
    if (m_bFrameDrew) {
        for (auto it = m_full.begin(); it != m_full.end();) {
            if (it->drawnFrame != m_uFrame)
                it = m_full.erase(it);
            else
                ++it;
        }
    }
    m_bFrameDrew = false;
    flushFull();
    ++m_uFrame;
    m_drawnLarge.clear();
    m_iFrameLargeBytes = 0;
    if (m_iExactBytes > m_ExactBudget)
        dropUndrawnExactCopies();
    flushLarge();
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
        hand(work);
    });
}

void canvasPixmapCache::hand(batch* work)
{
    {
        const std::lock_guard<std::mutex> lock(m_finishedMutex);
        m_finished.push_back(work);
    }
    QMetaObject::invokeMethod(this, "takeFinished", Qt::QueuedConnection);
}

void canvasPixmapCache::hand(largeBatch* work)
{
    {
        const std::lock_guard<std::mutex> lock(m_finishedMutex);
        m_finishedLarge.push_back(work);
    }
    QMetaObject::invokeMethod(this, "takeFinished", Qt::QueuedConnection);
}

void canvasPixmapCache::hand(fullJob* work)
{
    {
        const std::lock_guard<std::mutex> lock(m_finishedMutex);
        m_finishedFull.push_back(work);
    }
    QMetaObject::invokeMethod(this, "takeFinished", Qt::QueuedConnection);
}

void canvasPixmapCache::takeFinished()
{
    std::vector<batch*> small;
    std::vector<largeBatch*> large;
    std::vector<fullJob*> full;
    {
        const std::lock_guard<std::mutex> lock(m_finishedMutex);
        small.swap(m_finished);
        large.swap(m_finishedLarge);
        full.swap(m_finishedFull);
    }
    for (batch* work : small)
        finish(work);
    for (largeBatch* work : large)
        finishLarge(work);
    for (fullJob* work : full)
        finishFull(work);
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
    postReady();
}

void canvasPixmapCache::postReady()
{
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
    // Records that hold their full picture have no small copy of their own.
    m_bFrameDrew = true;
    const QImage& small = record.m_Small.isNull() ? record.m_Thumb : record.m_Small;
    if (small.isNull() || size.width() <= 0 || size.height() <= 0)
        return {&small, false, true};
    if (size.width() > small.width() || size.height() > small.height())
        return largePicture(record, small, size, pixelBudget);
    return smallPicture(record, small, size, pixelBudget);
}

canvasPixmapCache::entry& canvasPixmapCache::entryOf(const thumbnail& record, const QImage& small)
{
    entry& e = m_entries[&record];
    if (e.thumbKey != small.cacheKey()) {
        m_iExactBytes -= e.exact.sizeInBytes();
        e = entry();
        e.thumbKey = small.cacheKey();
    }
    e.drawnFrame = m_uFrame;
    return e;
}

bool canvasPixmapCache::makeExact(entry& e, const QImage& source, const QSize& size, qint64& pixelBudget)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixelBudget < pixels)
        return false;
    pixelBudget -= pixels;
    m_iExactBytes -= e.exact.sizeInBytes();
    e.exact = drawable(source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_iExactBytes += e.exact.sizeInBytes();
    return true;
}

canvasPixmapCache::answer canvasPixmapCache::smallPicture(const thumbnail& record, const QImage& small,
                                                          const QSize& size, qint64& pixelBudget)
{
    entry& e = entryOf(record, small);
    if (e.exact.size() == size)
        return {&e.exact, true, true};
    const bool steady = e.lastSize == size;
    e.lastSize = size;

    if (!e.made) {
        if (!e.pending)
            request(&record, e, small);
        return {&small, false, true, true}; // the levels' arrival asks for the next frame
    }
    // The smallest level that is still at least as large as the wanted size.
    const QImage* source = &small;
    for (const QImage& level : e.levels) {
        if (level.isNull() || level.width() < size.width() || level.height() < size.height())
            break;
        source = &level;
    }
    if (!steady || size.width() > m_MaxExactSide || size.height() > m_MaxExactSide)
        return {source, false, true};
    if (!makeExact(e, *source, size, pixelBudget))
        return {source, false, false};
    return {&e.exact, true, true};
}

canvasPixmapCache::answer canvasPixmapCache::largePicture(const thumbnail& record, const QImage& small,
                                                          const QSize& size, qint64& pixelBudget)
{
    if (!record.m_Thumb.isNull())
        return {&record.m_Thumb, false, true};
    // A zoom that rests below m_MaxExactSide gets exact copies as the small sizes do.
    entry& e = entryOf(record, small);
    if (e.exact.size() == size)
        return {&e.exact, true, true};
    const bool steady = e.lastSize == size;
    e.lastSize = size;
    const qint64 key = record.pictureKey();
    const QSize full = record.thumbSize();
    // Never more than the full picture: a record drawn larger than that is scaled up.
    const QSize wanted = size.boundedTo(full);
    QImage held = m_pLarge->find(key, wanted);
    if (!held.isNull()) {
        m_iFrameLargeBytes += largePictureCache::cost(held);
        const bool exactSize = size.width() <= m_MaxExactSide && size.height() <= m_MaxExactSide;
        if (steady && exactSize && makeExact(e, held, size, pixelBudget))
            return {&e.exact, true, true};
        m_drawnLarge.push_back(held);
        return {&m_drawnLarge.back(), false, !(steady && exactSize)};
    }
    // A picture held at a smaller scale is better than the small copy meanwhile.
    held = m_pLarge->find(key, QSize());
    const bool better = held.width() > small.width();
    if (better)
        m_iFrameLargeBytes += largePictureCache::cost(held);
    // At most four times the area drawn: the scale that covers it is at most half.
    const qint64 estimate = std::min(qint64(full.width()) * full.height(), 4 * qint64(wanted.width()) * wanted.height()) * 4;
    const qint64 share = m_pLarge->capacity() / 4 * m_FrameShareQuarters;
    if (!m_largePending.contains(key) && m_iFrameLargeBytes + estimate <= share && !record.m_JpegData.isEmpty()) {
        m_iFrameLargeBytes += estimate;
        m_largePending.insert(key);
        m_largeWaiting.push_back({key, record.m_JpegData, wanted, QImage()});
        if (m_largeWaiting.size() >= m_LargeBatchSize)
            flushLarge();
    }
    if (better) {
        m_drawnLarge.push_back(held);
        return {&m_drawnLarge.back(), false, true};
    }
    // Scaled up smoothly: a frame or two, and only a few hundred records are this large.
    return {&small, false, true};
}

void canvasPixmapCache::flushLarge()
{
    while (!m_largeWaiting.empty()) {
        // A few pictures per job: a decode takes about a millisecond, and the pool
        // spreads a zoom's pictures over all its threads.
        auto owned = std::make_unique<largeBatch>();
        largeBatch* work = owned.get();
        const std::size_t n = std::min(m_LargeBatchSize, m_largeWaiting.size());
        work->jobs.assign(std::make_move_iterator(m_largeWaiting.begin()),
                          std::make_move_iterator(m_largeWaiting.begin() + std::ptrdiff_t(n)));
        m_largeWaiting.erase(m_largeWaiting.begin(), m_largeWaiting.begin() + std::ptrdiff_t(n));
        work->generation = m_uGeneration;
        m_largeBatches.push_back(std::move(owned));
        handoffRelease(work);
        (void)QtConcurrent::run(m_pPool.get(), [this, work]() {
            handoffAcquire(work);
            for (largeJob& j : work->jobs)
                j.picture = drawable(thumbnail::decodeBytes(j.bytes, j.atLeast));
            handoffRelease(work);
            hand(work);
        });
    }
}

void canvasPixmapCache::finishLarge(largeBatch* work)
{
    handoffAcquire(work);
    if (work->generation == m_uGeneration) {
        for (largeJob& j : work->jobs) {
            m_largePending.remove(j.key);
            m_pLarge->insert(j.key, j.picture);
        }
        postReady();
    }
    const auto it = std::find_if(m_largeBatches.begin(), m_largeBatches.end(),
                                 [work](const std::unique_ptr<largeBatch>& b) { return b.get() == work; });
    if (it != m_largeBatches.end())
        m_largeBatches.erase(it);
}

const QImage* canvasPixmapCache::fullPicture(const thumbnail& record, int maxSide)
{
    m_bFrameDrew = true;
    const qint64 key = record.pictureKey();
    fullEntry& e = m_full[&record];
    if (e.thumbKey != key || e.drawnFrame == 0) {
        // New, or a new record at the address of one that went.
        e = fullEntry();
        e.thumbKey = key;
        e.pending = true;
        m_fullWaiting.push_back({&record, key, record.m_FileInfo.absoluteFilePath(), qMax(1, maxSide), QImage(), 0});
    }
    e.drawnFrame = m_uFrame;
    return e.pending || e.picture.isNull() ? nullptr : &e.picture;
}

bool canvasPixmapCache::holdsFull(const thumbnail& record) const
{
    const auto it = m_full.constFind(&record);
    return it != m_full.cend() && !it->picture.isNull();
}

int canvasPixmapCache::fullPending() const
{
    return int(std::count_if(m_full.cbegin(), m_full.cend(), [](const fullEntry& e) { return e.pending; }));
}

void canvasPixmapCache::flushFull()
{
    // One file per job: a camera file takes tens to hundreds of milliseconds, and
    // the files of one zoom are read on all the pool's threads at once.
    for (fullJob& waiting : m_fullWaiting) {
        auto owned = std::make_unique<fullJob>(std::move(waiting));
        fullJob* work = owned.get();
        work->generation = m_uGeneration;
        m_fullJobs.push_back(std::move(owned));
        handoffRelease(work);
        (void)QtConcurrent::run(m_pPool.get(), [this, work]() {
            handoffAcquire(work);
            // Never more pixels than the canvas can show, so that a few camera
            // pictures on screen do not take hundreds of megabytes; upright like the
            // thumbnail, and a RAW file gives its preview.
            work->picture = thumbnailLoader::loadFull(work->path, unsigned(work->maxSide));
            handoffRelease(work);
            hand(work);
        });
    }
    m_fullWaiting.clear();
}

void canvasPixmapCache::finishFull(fullJob* work)
{
    handoffAcquire(work);
    if (work->generation == m_uGeneration) {
        const auto it = m_full.find(work->record);
        // Dropped meanwhile (no longer drawn), or another record at the address.
        if (it != m_full.end() && it->pending && it->thumbKey == work->thumbKey) {
            it->picture = std::move(work->picture);
            it->pending = false;
            postReady();
        }
    }
    const auto it = std::find_if(m_fullJobs.begin(), m_fullJobs.end(),
                                 [work](const std::unique_ptr<fullJob>& j) { return j.get() == work; });
    if (it != m_fullJobs.end())
        m_fullJobs.erase(it);
}

void canvasPixmapCache::dropUndrawnExactCopies()
{
    // The frame just ended is m_uFrame - 1.
    for (entry& e : m_entries) {
        if (e.drawnFrame + 1 < m_uFrame && !e.exact.isNull()) {
            m_iExactBytes -= e.exact.sizeInBytes();
            e.exact = QImage();
        }
    }
}

void canvasPixmapCache::clear()
{
    ++m_uGeneration;
    m_waiting.clear();
    m_largeWaiting.clear();
    m_largePending.clear();
    m_drawnLarge.clear();
    m_full.clear();
    m_fullWaiting.clear();
    m_pPool->clear();
    m_entries.clear();
    m_iExactBytes = 0;
}

void canvasPixmapCache::waitForLevels()
{
    flush();
    m_pPool->waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(m_pOwner, QEvent::MetaCall);
}
