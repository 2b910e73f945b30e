#ifndef TAVELIN_CANVASMOSAIC_H
#define TAVELIN_CANVASMOSAIC_H

#include <QImage>
#include <QRect>
#include <QRgb>

#include <vector>

class QPainter;

// The map drawn at cell resolution: one picture of the whole map in which every
// place is a block of side x side pixels holding its record's picture, so that a
// frame of the overview is one scaled copy of what is on screen instead of a
// drawing per record. Each block is the picture cut to the shape of the cell and
// shrunk by area averaging, with the gap between pictures kept as a share of the
// block: on a small cell it is a fraction of a pixel, blended into the picture's
// edge, so the map shows its colours and not stripes of background.
//
// A mosaic holds its levels: the blocks at side, side / 2, ... (at least 2 pixels),
// so that a zoom draws from the level just above the cell's size on screen. Making
// one needs no widget and no lock: it works on copies of the pictures, on any thread.
class canvasMosaic {
public:
    struct layout {
        unsigned int columns = 0; // the map's places across and down
        unsigned int rows = 0;
        int side = 0;             // of a block, in pixels
        double cellAspect = 1.0;  // width / height of a cell on screen
        double spacing = 0.0;     // the gap between pictures, a share of the cell
        QRgb background = 0;
    };
    struct place {
        unsigned int x = 0;
        unsigned int y = 0;
        QImage picture; // null: the place shows background
    };

    canvasMosaic() = default;
    // The mosaic of the places; a place outside the map is left out.
    canvasMosaic(const layout& l, const std::vector<place>& places);

    bool isNull() const { return m_Levels.empty(); }
    const layout& shape() const { return m_Layout; }
    int levels() const { return int(m_Levels.size()); }
    const QImage& level(int i) const { return m_Levels[std::size_t(i)]; }
    // The side of a block the levels start at: the largest that keeps the first level
    // within pixelBudget pixels, between 2 and maxSide.
    static int sideFor(unsigned int columns, unsigned int rows, qint64 pixelBudget, int maxSide);

    // Draws the map with place (0, 0) at origin, each place cellWidth x cellHeight
    // (device-independent pixels; dpr device pixels each), and its copies around it,
    // into the part of the painter's canvas that dirty covers.
    void draw(QPainter& painter, QPointF origin, double cellWidth, double cellHeight, qreal dpr,
              const QRect& dirty) const;
    // The level a cell of this many device pixels is drawn from: the smallest whose
    // blocks are at least as large, or the first.
    int levelFor(double cellDevicePixels) const;

    // One block: picture cut to cellAspect about its centre, fitted into side x side
    // less the gap (spacing x side in all), blended with background where the gap
    // covers part of a pixel. Writes side rows of side pixels at out, stride bytes apart.
    static void block(const QImage& picture, int side, double cellAspect, double spacing, QRgb background,
                      uchar* out, qsizetype stride);

private:
    layout m_Layout;
    std::vector<QImage> m_Levels;
};

#endif
