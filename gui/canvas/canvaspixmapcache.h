#ifndef TAVELIN_CANVASPIXMAPCACHE_H
#define TAVELIN_CANVASPIXMAPCACHE_H

#include "base/defaults.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QSize>

#include <array>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;
class QTimer;
class largePictureCache;
class thumbnail;

// The pictures the canvas draws, so that a frame with thousands of small images
// neither scales every picture down again nor shows the aliasing of a plain bilinear
// shrink, and a zoom shows the large pictures without holding one per record.
//
// A record drawn no larger than its small copy (thumbnail::m_Small) is drawn from
// that: per record the cache keeps the small copy halved again and again (2x2 box
// filter) and a copy at the exact size the record was drawn at in the last two
// frames. Drawing then copies that picture unscaled while the zoom stays, and
// otherwise scales down from the level just above the size, at most by half. A size
// that changes from frame to frame (the list grows during a load, a zoom step) is
// drawn from its level. The levels are made on a thread pool of the cache (until
// they are there the small copy itself is drawn); exact copies are made on the GUI
// thread, as many pixels of them per frame as the caller allows, and those of
// records no longer drawn are dropped once they add up to m_ExactBudget bytes.
//
// A record drawn larger comes from the large-picture cache, decoded on the pool at
// the smallest JPEG scale that covers the drawn size; until it is there the small
// copy (or a smaller large picture held) is drawn scaled up, never nothing. Drawn up
// to m_MaxExactSide and steady, it gets an exact copy like the small sizes. A frame
// asks for no more large pictures than a share of that cache holds, so that a
// screen full of them cannot push each other out again and again. Records that hold
// their full picture (internet results, the placeholder) are drawn from it.
//
// A record the caller wants drawn from its file (fullPicture(): a picture shown far
// larger than its thumbnail) is read on the pool too, at most at the side the caller
// gives; meanwhile the answer is null and the caller draws picture()'s answer. The
// file's picture is held while the record is drawn in every frame and dropped at the
// end of the first frame that draws records and does not ask for it.
//
// The cache calls `ready` on the owner's thread once a batch of levels or large
// pictures has arrived, so that the owner paints again. When the frames have rested
// for m_RestMs, it gives the heap's free pages back (heapMemory::release()): the
// large pictures a zoom dropped would otherwise stay in the process.
//
// Records are known by address and by the cache key of their thumbnail, so a new
// record at an old address is not shown with the old picture; clear() drops what is
// still being made.
//
// Used on the GUI thread only (the pool works on copies of the pictures).
class canvasPixmapCache : public QObject {
    Q_OBJECT

public:
    static constexpr int m_Levels = 5;
    // Levels and exact-size copies are made up to this size (device pixels); only
    // records that hold their full picture are drawn this large from their own.
    static constexpr int m_MaxExactSide = int(defaults::thumbnailSize);
    // Exact-size copies of records no longer drawn are dropped beyond this many bytes.
    static constexpr qint64 m_ExactBudget = qint64(32) * 1024 * 1024;
    static constexpr int m_RestMs = 2000;
    // The share of the large-picture cache one frame may fill (in quarters).
    static constexpr int m_FrameShareQuarters = 3;

    struct answer {
        const QImage* picture; // scale into the target unless exact
        bool exact;
        bool complete; // false: an exact copy would have been made if allowed
        // The thumbnail itself, far larger than drawn, while its levels are made: a
        // stand-in for a frame or two, not worth a smooth shrink.
        bool provisional = false;
    };

    // owner: the object on whose thread `ready` runs; it must outlive the cache, and
    // so must large (null: a large-picture cache of its own).
    canvasPixmapCache(QObject* owner, std::function<void()> ready, largePictureCache* large = nullptr);
    ~canvasPixmapCache();
    canvasPixmapCache(const canvasPixmapCache&) = delete;
    canvasPixmapCache& operator=(const canvasPixmapCache&) = delete;

    // pixelBudget: how many pixels of exact copies the call may still make; what it
    // makes is subtracted.
    answer picture(const thumbnail& record, const QSize& size, qint64& pixelBudget);
    // Hands the records whose levels or large pictures were asked for to the pool and
    // ends the frame; call after each frame.
    void flush();
    void clear();
    int count() const { return int(m_entries.size()); }
    // The picture read from the record's file, at most maxSide on its longer side;
    // null until it has arrived (the call asks the pool for it), or when the file
    // cannot be read. Marks it drawn in this frame.
    const QImage* fullPicture(const thumbnail& record, int maxSide);
    // Whether the record's file picture is held (tests), and the reads still running.
    bool holdsFull(const thumbnail& record) const;
    int fullPending() const;
    // Large pictures asked for and not yet arrived.
    int largePending() const { return int(m_largePending.size()); }
    qint64 exactBytes() const { return m_iExactBytes; }
    // Blocks until the pool has made every level and large picture asked for and
    // they are stored (tests, benchmarks).
    void waitForLevels();

    // The picture at half its width and height, each pixel the mean of a 2x2 block
    // (the last row or column of an odd size is left out). 32-bit formats only.
    static QImage halved(const QImage& picture);

private:
    using levelSet = std::array<QImage, m_Levels>;
    struct entry {
        qint64 thumbKey = 0;
        bool pending = false;
        bool made = false; // levels stored (a small thumbnail may have none)
        levelSet levels;
        QImage exact;
        QSize lastSize;
        unsigned int drawnFrame = 0;
    };

    struct job {
        const thumbnail* record;
        qint64 thumbKey;
        QImage thumb; // a copy of the picture, read on the pool
    };
    static constexpr std::size_t m_BatchSize = 64;

    // Records handed to the pool in one job, with what it made.
    struct batch {
        std::vector<job> jobs;
        std::vector<levelSet> levels;
        unsigned int generation = 0;
    };

    // A large picture decoded on the pool.
    struct largeJob {
        qint64 key;
        QByteArray bytes;
        QSize atLeast;
        QImage picture;
    };
    struct largeBatch {
        std::vector<largeJob> jobs;
        unsigned int generation = 0;
    };
    static constexpr std::size_t m_LargeBatchSize = 4;

    // A picture read from a record's file on the pool.
    struct fullEntry {
        qint64 thumbKey = 0;
        bool pending = false;
        QImage picture;
        unsigned int drawnFrame = 0;
    };
    struct fullJob {
        const thumbnail* record;
        qint64 thumbKey;
        QString path;
        int maxSide;
        QImage picture;
        unsigned int generation = 0;
    };

    answer smallPicture(const thumbnail& record, const QImage& small, const QSize& size, qint64& pixelBudget);
    answer largePicture(const thumbnail& record, const QImage& small, const QSize& size, qint64& pixelBudget);
    // The record's entry, emptied when its small copy changed, marked drawn now.
    entry& entryOf(const thumbnail& record, const QImage& small);
    // An exact copy of source at size, if the budget has room for it.
    bool makeExact(entry& e, const QImage& source, const QSize& size, qint64& pixelBudget);
    void request(const thumbnail* record, entry& e, const QImage& thumb);
    void flushLarge();
    // Pool threads hand finished batches over through these lists and one queued call
    // to this object: the call's arguments and the lists' lock are what the thread
    // sanitizer sees, where a posted lambda's captures would be written on one thread
    // and read on the other out of its sight. Calls still queued when the cache goes
    // are dropped with it.
    void hand(batch* work);
    void hand(largeBatch* work);
    void hand(fullJob* work);
    Q_INVOKABLE void takeFinished();
    void finishLarge(largeBatch* work);
    void finishFull(fullJob* work);
    void flushFull();
    void finish(batch* work);
    void postReady();
    void dropUndrawnExactCopies();
    static levelSet makeLevels(const QImage& thumb);
    void store(const thumbnail* record, qint64 thumbKey, unsigned int generation, const levelSet& levels);

    QObject* m_pOwner;
    // Guards the three finished lists below: the pool threads append, the owner's
    // thread takes them (takeFinished). Every other member is the owner's thread's own.
    std::mutex m_finishedMutex;
    std::vector<batch*> m_finished;
    std::vector<largeBatch*> m_finishedLarge;
    std::vector<fullJob*> m_finishedFull;
    std::function<void()> m_Ready;
    QHash<const thumbnail*, entry> m_entries;
    std::vector<job> m_waiting;
    std::list<std::unique_ptr<batch>> m_batches;
    largePictureCache* m_pLarge;
    std::unique_ptr<largePictureCache> m_pOwnLarge;
    QSet<qint64> m_largePending;
    std::vector<largeJob> m_largeWaiting;
    std::list<std::unique_ptr<largeBatch>> m_largeBatches;
    QHash<const thumbnail*, fullEntry> m_full;
    std::vector<fullJob> m_fullWaiting;
    std::list<std::unique_ptr<fullJob>> m_fullJobs;
    // The large pictures drawn in this frame: held until flush(), so that answers
    // point at pictures the cache may drop meanwhile.
    std::deque<QImage> m_drawnLarge;
    qint64 m_iFrameLargeBytes = 0;
    qint64 m_iExactBytes = 0;
    unsigned int m_uFrame = 1;
    unsigned int m_uGeneration = 0;
    bool m_bReadyPosted = false;
    bool m_bFrameDrew = false; // picture() or fullPicture() asked since the last flush
    std::unique_ptr<QTimer> m_pRest;
    std::unique_ptr<QThreadPool> m_pPool;
};

#endif
