#ifndef TAVELIN_CANVASPIXMAPCACHE_H
#define TAVELIN_CANVASPIXMAPCACHE_H

#include <QHash>
#include <QImage>
#include <QSize>

#include <array>

class thumbnail;

// Small copies of the thumbnails, so that a frame with thousands of small images
// neither scales every thumbnail (up to 500 pixels for camera pictures) down again
// nor shows the aliasing of a plain bilinear shrink.
//
// Per record it keeps, made when first needed, the thumbnail halved up to m_Levels
// times (2x2 box filter), and a copy at the exact size the record was drawn at in the
// last two frames. Drawing then copies that picture unscaled while the zoom stays,
// and otherwise scales down from the level just above the size, at most by half.
// A size that changes from frame to frame (the list grows during a load, a zoom
// animation) is drawn from its level and gets no exact copy.
//
// Making copies takes time on the GUI thread, so each call says whether it may make
// one; without, it answers with the best picture it has, and the caller paints
// again later. Records are known by address and by the cache key of their
// thumbnail, so a new record at an old address is not shown with the old picture.
//
// GUI thread only.
class canvasPixmapCache {
public:
    static constexpr int m_Levels = 5;
    // Exact-size copies are kept for pictures drawn up to this size (device pixels).
    static constexpr int m_MaxExactSide = 128;

    struct answer {
        const QImage* picture; // scale into the target unless exact
        bool exact;
        bool complete; // false: a better picture would have been made if allowed
    };

    answer picture(const thumbnail& record, const QSize& size, bool mayMake);
    void remove(const thumbnail* record);
    void clear();
    int count() const { return int(m_entries.size()); }

    // The picture at half its width and height, each pixel the mean of a 2x2 block
    // (the last row or column of an odd size is left out). 32-bit formats only.
    static QImage halved(const QImage& picture);

private:
    struct entry {
        qint64 thumbKey = 0;
        std::array<QImage, m_Levels> levels;
        QImage exact;
        QSize lastSize;
    };
    QHash<const thumbnail*, entry> m_entries;
};

#endif
