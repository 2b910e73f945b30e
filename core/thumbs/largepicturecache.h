#ifndef TAVELIN_LARGEPICTURECACHE_H
#define TAVELIN_LARGEPICTURECACHE_H

#include <QHash>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <list>
#include <mutex>

// The large pictures of the records, decoded on demand from their stored bytes, held
// within a number of bytes: what goes beyond it drops the pictures drawn (or asked
// for) least recently first. Records keep only their small copies, so this cache is
// what bounds the memory of pictures drawn larger than those.
//
// Pictures are known by the record's picture key (thumbnail::pictureKey()). A key
// holds one picture: the largest one stored for it, which may be a reduced decode
// (the canvas asks for what it draws) or the full thumbnail.
//
// Thread-safe: the canvas stores what its pool decoded on the GUI thread, and any
// thread may ask through thumbnail::largePicture(). The canvas model owns the
// application's one.
class largePictureCache {
public:
    static constexpr qint64 m_DefaultCapacity = qint64(256) * 1024 * 1024;

    explicit largePictureCache(qint64 capacity = m_DefaultCapacity);
    largePictureCache(const largePictureCache&) = delete;
    largePictureCache& operator=(const largePictureCache&) = delete;

    // A smaller capacity drops pictures at once. Values below 0 count as 0 (nothing
    // is kept).
    void setCapacity(qint64 bytes);
    qint64 capacity() const;
    qint64 bytes() const;
    int count() const;

    // The picture of key if it covers atLeast on both sides, now the most recently
    // drawn; null otherwise (also for key 0).
    QImage find(qint64 key, const QSize& atLeast);
    // Whether a picture of key covers atLeast, without marking it drawn.
    bool covers(qint64 key, const QSize& atLeast) const;
    // Keeps picture for key unless a picture at least as large is held already, then
    // drops the least recently drawn pictures beyond the capacity. A picture larger
    // than the whole capacity is not kept and changes nothing.
    void insert(qint64 key, const QImage& picture);
    void remove(qint64 key);
    void clear();

    // The memory of a picture as this cache counts it.
    static qint64 cost(const QImage& picture) { return qint64(picture.sizeInBytes()); }

private:
    struct entry {
        qint64 key;
        QImage picture;
    };
    using entryList = std::list<entry>; // most recently drawn first

    void trim();
    void drop(entryList::iterator it);

    // Guards everything below (any thread asks, the GUI thread stores).
    mutable std::mutex m_mutex;
    entryList m_lru;
    QHash<qint64, entryList::iterator> m_index;
    qint64 m_iCapacity;
    qint64 m_iBytes = 0;
};

#endif
