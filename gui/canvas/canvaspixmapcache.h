#ifndef TAVELIN_CANVASPIXMAPCACHE_H
#define TAVELIN_CANVASPIXMAPCACHE_H

#include <QHash>
#include <QImage>
#include <QSize>

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <vector>

class QObject;
class QThreadPool;
class thumbnail;

// Small copies of the thumbnails, so that a frame with thousands of small images
// neither scales every thumbnail (up to 500 pixels for camera pictures) down again
// nor shows the aliasing of a plain bilinear shrink.
//
// Per record it keeps the thumbnail halved again and again (2x2 box filter), the
// levels of at most m_MaxExactSide pixels, and a copy at the exact size the record
// was drawn at in the last two frames. Drawing
// then copies that picture unscaled while the zoom stays, and otherwise scales down
// from the level just above the size, at most by half. A size that changes from frame
// to frame (the list grows during a load, a zoom step) is drawn from its level.
//
// The levels read the whole thumbnail (a few hundred microseconds for a camera
// picture), so they are made on a thread pool of the cache: until they are there the
// thumbnail itself is drawn, and the cache calls `ready` on the owner's thread once a
// batch has arrived, so that the owner paints again. Exact copies are small and made
// on the GUI thread, as many pixels of them per frame as the caller allows.
//
// Records are known by address and by the cache key of their thumbnail, so a new
// record at an old address is not shown with the old picture; clear() drops what is
// still being made.
//
// Used on the GUI thread only (the pool works on copies of the pictures).
class canvasPixmapCache {
public:
    static constexpr int m_Levels = 5;
    // Exact-size copies are kept for pictures drawn up to this size (device pixels).
    static constexpr int m_MaxExactSide = 128;

    struct answer {
        const QImage* picture; // scale into the target unless exact
        bool exact;
        bool complete; // false: an exact copy would have been made if allowed
        // The thumbnail itself, far larger than drawn, while its levels are made: a
        // stand-in for a frame or two, not worth a smooth shrink.
        bool provisional = false;
    };

    // owner: the object on whose thread `ready` runs; it must outlive the cache.
    canvasPixmapCache(QObject* owner, std::function<void()> ready);
    ~canvasPixmapCache();
    canvasPixmapCache(const canvasPixmapCache&) = delete;
    canvasPixmapCache& operator=(const canvasPixmapCache&) = delete;

    // pixelBudget: how many pixels of exact copies the call may still make; what it
    // makes is subtracted.
    answer picture(const thumbnail& record, const QSize& size, qint64& pixelBudget);
    // Hands the records whose levels were asked for to the pool; call after a frame.
    void flush();
    void clear();
    int count() const { return int(m_entries.size()); }
    // Blocks until the pool has made every level asked for and stored them (tests,
    // benchmarks).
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

    void request(const thumbnail* record, entry& e, const QImage& thumb);
    void finish(batch* work);
    static levelSet makeLevels(const QImage& thumb);
    void store(const thumbnail* record, qint64 thumbKey, unsigned int generation, const levelSet& levels);

    QObject* m_pOwner;
    std::function<void()> m_Ready;
    QHash<const thumbnail*, entry> m_entries;
    std::vector<job> m_waiting;
    std::list<std::unique_ptr<batch>> m_batches;
    unsigned int m_uGeneration = 0;
    bool m_bReadyPosted = false;
    std::unique_ptr<QThreadPool> m_pPool;
};

#endif
