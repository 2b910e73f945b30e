#include "canvas/canvasmosaic.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QRgb m_Background = qRgb(0, 0, 0);
const QRgb m_Red = qRgb(200, 0, 0);
const QRgb m_Blue = qRgb(0, 0, 200);

QImage filled(int w, int h, QRgb colour)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QImage block(const QImage& picture, int side, double aspect, double spacing)
{
    QImage out(side, side, QImage::Format_RGB32);
    out.fill(qRgb(1, 2, 3));
    canvasMosaic::block(picture, side, aspect, spacing, m_Background, out.bits(), out.bytesPerLine());
    return out;
}

// Three bands across: blue, red, blue.
QImage bands()
{
    QImage picture = filled(30, 10, m_Blue);
    QPainter(&picture).fillRect(10, 0, 10, 10, QColor(m_Red));
    return picture;
}

TEST(canvasMosaic, aBlockIsThePictureCutToTheCellWithAGapThatScalesWithIt)
{
    struct blockCase {
        const char* name;
        QImage picture;
        int side;
        double aspect;
        double spacing;
        QPoint at;
        QRgb expected;
    };
    const std::vector<blockCase> cases = {
        // Cut to a square cell about its centre: only the red middle band is left.
        {"cut, left edge", bands(), 6, 1.0, 0.0, QPoint(0, 3), m_Red},
        {"cut, right edge", bands(), 6, 1.0, 0.0, QPoint(5, 3), m_Red},
        // A cell as wide as the picture keeps its blue sides.
        {"not cut", bands(), 6, 3.0, 0.0, QPoint(0, 3), m_Blue},
        // A gap of a tenth of four pixels: a fifth of a pixel on each side, blended in.
        {"sub-pixel gap, edge", filled(8, 8, m_Red), 4, 1.0, 0.1, QPoint(0, 2), qRgb(160, 0, 0)},
        {"sub-pixel gap, corner", filled(8, 8, m_Red), 4, 1.0, 0.1, QPoint(0, 0), qRgb(128, 0, 0)},
        {"sub-pixel gap, inside", filled(8, 8, m_Red), 4, 1.0, 0.1, QPoint(1, 1), m_Red},
        // Half the cell as gap: a ring of two whole pixels of background.
        {"wide gap, ring", filled(8, 8, m_Red), 8, 1.0, 0.5, QPoint(1, 4), m_Background},
        {"wide gap, inside", filled(8, 8, m_Red), 8, 1.0, 0.5, QPoint(2, 4), m_Red},
        {"no picture", QImage(), 4, 1.0, 0.1, QPoint(1, 1), m_Background},
        // Other formats are read as well.
        {"indexed picture", filled(8, 8, m_Red).convertToFormat(QImage::Format_Indexed8), 4, 1.0, 0.0, QPoint(3, 3),
         m_Red},
    };
    for (const blockCase& c : cases) {
        const QImage out = block(c.picture, c.side, c.aspect, c.spacing);
        EXPECT_EQ(out.pixel(c.at), 0xff000000u | c.expected) << c.name;
    }
}

TEST(canvasMosaic, placesLandInTheirBlocksOnEveryLevel)
{
    canvasMosaic::layout l;
    l.columns = 3;
    l.rows = 2;
    l.side = 8;
    l.background = m_Background;
    const canvasMosaic mosaic(l, {{2, 1, filled(16, 16, m_Red)},
                                  {0, 0, filled(16, 16, m_Blue)},
                                  {3, 0, filled(16, 16, m_Red)}, // off the map: left out
                                  {1, 0, QImage()}});
    ASSERT_EQ(mosaic.levels(), 3); // blocks of 8, 4 and 2
    for (int i = 0; i < mosaic.levels(); ++i) {
        const QImage& level = mosaic.level(i);
        const int side = 8 >> i;
        ASSERT_EQ(level.size(), QSize(3 * side, 2 * side)) << i;
        const auto at = [&](int x, int y) { return level.pixel(x * side + side / 2, y * side + side / 2) & 0xffffff; };
        EXPECT_EQ(at(2, 1), m_Red & 0xffffff) << i;
        EXPECT_EQ(at(0, 0), m_Blue & 0xffffff) << i;
        EXPECT_EQ(at(1, 0), m_Background & 0xffffff) << i;
        EXPECT_EQ(at(0, 1), m_Background & 0xffffff) << i;
    }
    // A cell is drawn from the smallest level whose blocks still cover it.
    EXPECT_EQ(mosaic.levelFor(20), 0);
    EXPECT_EQ(mosaic.levelFor(8), 0);
    EXPECT_EQ(mosaic.levelFor(5), 0);
    EXPECT_EQ(mosaic.levelFor(4), 1);
    EXPECT_EQ(mosaic.levelFor(3), 1);
    EXPECT_EQ(mosaic.levelFor(1), 2);
    // The first level stays within the budget, a power of two between 2 and the bound.
    EXPECT_EQ(canvasMosaic::sideFor(400, 300, 8 * 1024 * 1024, 16), 8);
    EXPECT_EQ(canvasMosaic::sideFor(40, 30, 8 * 1024 * 1024, 16), 16);
    EXPECT_EQ(canvasMosaic::sideFor(4000, 3000, 8 * 1024 * 1024, 16), 2);
}

TEST(canvasMosaic, drawsTheMapAndItsCopiesAtTheOrigin)
{
    canvasMosaic::layout l;
    l.columns = 2;
    l.rows = 1;
    l.side = 4;
    l.background = m_Background;
    const canvasMosaic mosaic(l, {{0, 0, filled(8, 8, m_Red)}, {1, 0, filled(8, 8, m_Blue)}});
    QImage canvas = filled(30, 20, qRgb(9, 9, 9));
    {
        QPainter painter(&canvas);
        // Place 0 at x = -10: place 1 shows first, then the map's next copy.
        mosaic.draw(painter, QPointF(-10, 5), 10, 10, 1.0, canvas.rect());
    }
    const auto at = [&](int x, int y) { return canvas.pixel(x, y) & 0xffffff; };
    EXPECT_EQ(at(5, 10), m_Blue & 0xffffff);
    EXPECT_EQ(at(15, 10), m_Red & 0xffffff);
    EXPECT_EQ(at(25, 10), m_Blue & 0xffffff);
    // Rows wrap too: above the origin is the copy of the map's one row.
    EXPECT_EQ(at(15, 2), m_Red & 0xffffff);

    // Only the dirty area is painted.
    QImage part = filled(30, 20, qRgb(9, 9, 9));
    {
        QPainter painter(&part);
        mosaic.draw(painter, QPointF(-10, 5), 10, 10, 1.0, QRect(10, 0, 10, 20));
    }
    EXPECT_EQ(part.pixel(5, 10) & 0xffffff, qRgb(9, 9, 9) & 0xffffffu);
    EXPECT_EQ(part.pixel(15, 10) & 0xffffff, m_Red & 0xffffff);
}

} // namespace
