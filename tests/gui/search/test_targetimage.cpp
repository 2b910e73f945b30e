#include "search/targetimage.h"

#include "base/qimagefeatures.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const QList<QRgb> g_Colors = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200), qRgb(240, 240, 20)};

} // namespace

TEST(TargetImage, ColorPatternPlacesEachColour)
{
    // (number of colours, x, y, index of the colour expected there)
    const struct {
        int k, x, y, index;
    } cases[] = {
        {1, 0, 0, 0},   {1, 43, 43, 0},
        // 11-pixel checkerboard, first colour at the top left
        {2, 0, 0, 0},   {2, 10, 10, 0}, {2, 11, 0, 1}, {2, 0, 11, 1}, {2, 11, 11, 0}, {2, 43, 0, 1}, {2, 43, 43, 0},
        // 7-pixel blocks, each block row shifted by two colours
        {3, 0, 0, 0},   {3, 6, 6, 0},   {3, 7, 0, 1},  {3, 14, 0, 2}, {3, 21, 0, 0}, {3, 0, 7, 2},  {3, 7, 7, 0},
        {3, 0, 14, 1},  {3, 43, 43, 0},
        // 5-pixel blocks; odd block rows start at the third colour
        {4, 0, 0, 0},   {4, 5, 0, 1},   {4, 15, 0, 3}, {4, 20, 0, 0}, {4, 0, 5, 2},  {4, 5, 5, 3},  {4, 10, 5, 0},
        {4, 0, 10, 0},  {4, 43, 43, 0},
    };
    for (const auto& c : cases) {
        const QImage pattern = targetImage::colorPattern(g_Colors.mid(0, c.k));
        ASSERT_EQ(pattern.size(), QSize(44, 44));
        ASSERT_EQ(pattern.format(), QImage::Format_RGB32);
        EXPECT_EQ(pattern.pixel(c.x, c.y), g_Colors[c.index]) << c.k << " colours at " << c.x << "," << c.y;
    }
    for (int k = 1; k <= 4; ++k) {
        const QImage pattern = targetImage::colorPattern(g_Colors.mid(0, k));
        QSet<QRgb> seen;
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 44; ++x)
                seen.insert(pattern.pixel(x, y));
        EXPECT_EQ(seen.size(), k) << "every chosen colour and no other";
    }
}

TEST(TargetImage, NoColourOrTooManyGiveNoPicture)
{
    EXPECT_TRUE(targetImage::colorPattern({}).isNull());
    EXPECT_TRUE(targetImage::colorPattern(g_Colors + QList<QRgb>{qRgb(1, 2, 3)}).isNull());
}

TEST(TargetImage, RecordCarriesPictureFeaturesAndValidity)
{
    const thumbnail colours = targetImage::record(targetImage::colorPattern(g_Colors.mid(0, 2)));
    EXPECT_TRUE(colours.m_uFlags & thumbnail::m_ValidFlag);
    EXPECT_TRUE(colours.featureDataValid());
    EXPECT_EQ(colours.width(), 44u);
    EXPECT_EQ(colours.height(), 44u);
    // The vector is that of the 44x44 pattern itself.
    lumetra::image exact;
    ASSERT_TRUE(calculateQImageFeatureData(colours.m_Thumb, exact));
    EXPECT_EQ(std::memcmp(exact.featureData(), colours.featureData(), 99 * sizeof(float)), 0);

    // Nothing drawn or chosen: a record the search does not take as a target.
    const thumbnail empty = targetImage::record(QImage());
    EXPECT_FALSE(empty.m_uFlags & thumbnail::m_ValidFlag);
    EXPECT_FALSE(empty.featureDataValid());
    EXPECT_TRUE(empty.m_Thumb.isNull());

    // An indexed or 24-bit drawing still yields a feature vector.
    QImage mono(185, 99, QImage::Format_RGB888);
    mono.fill(Qt::white);
    EXPECT_TRUE(targetImage::record(mono).featureDataValid());
}

TEST(TargetImage, SketchPictureIsTheSketchPagesSize)
{
    QImage drawing(370, 99, QImage::Format_ARGB32);
    drawing.fill(Qt::white);
    for (int y = 0; y < 99; ++y)
        for (int x = 0; x < 185; ++x)
            drawing.setPixel(x, y, qRgb(255, 0, 0)); // the left half red
    const QImage sketch = targetImage::sketchPicture(drawing);
    ASSERT_EQ(sketch.size(), QSize(185, 99));
    EXPECT_EQ(sketch.format(), QImage::Format_RGB32);
    EXPECT_EQ(sketch.pixel(20, 50), qRgb(255, 0, 0));
    EXPECT_EQ(sketch.pixel(170, 50), qRgb(255, 255, 255));
    EXPECT_TRUE(targetImage::sketchPicture(QImage()).isNull());
}
