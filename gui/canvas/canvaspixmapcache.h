#ifndef TAVELIN_CANVASPIXMAPCACHE_H
#define TAVELIN_CANVASPIXMAPCACHE_H

#include <QHash>
#include <QImage>
#include <QSize>

#include <array>

class thumbnail;

// Small copies of the thumbnails, so that a frame with thousands of small images
// does not scale every 128-pixel thumbnail down again.
//
// Per record it keeps, made when first needed, the thumbnail halved up to m_Levels
// times (by area averaging), and the picture at the exact size of the last
// frame it was drawn in. Drawing then copies that picture unscaled while the zoom
// stays, and otherwise scales down from the level just above the size, at most by
// half. Records are known by address and by the cache key of their thumbnail, so a
// new record at an old address is not shown with the old picture.
//
// GUI thread only.
class canvasPixmapCache {
public:
    static constexpr int m_Levels = 5;
    // Exact-size copies are kept for pictures drawn up to this size (device pixels).
    static constexpr int m_MaxExactSide = 128;

    // The picture to draw the record's thumbnail at size (device pixels). The result
    // has size size when it is an exact copy, else it must be scaled into it.
    const QImage& picture(const thumbnail& record, const QSize& size);
    void remove(const thumbnail* record);
    void clear();
    int count() const { return int(m_entries.size()); }

private:
    struct entry {
        qint64 thumbKey = 0;
        std::array<QImage, m_Levels> levels;
        QImage exact;
    };
    QHash<const thumbnail*, entry> m_entries;
};

#endif
