/*
 * Compares the features computed from a QImage with those the engine computes from raw ARGB
 * pixels, or from the same picture in another memory layout. One synthetic gradient feeds the
 * tests, and the results are compared as vectors of floats, for exact equality.
 */
#include "base/qimagefeatures.h"

#include "lmimage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

QImage gradient(int w, int h, QImage::Format format)
{
    // Painted in ARGB32 first and converted last, so each format starts from the same pixels.
    // Alpha is 255, so premultiplying changes no colour.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x * y) % 256, 255));
    return img.convertToFormat(format);
}

std::vector<float> vectorOf(const lumetra::image& record)
{
    return std::vector<float>(record.featureData(), record.featureData() + 99);
}

} // namespace

TEST(QImageFeatures, AnyFormatIsComputedAsArgbWithAlphaIgnored)
{
    const QImage argb = gradient(40, 30, QImage::Format_ARGB32);
    lumetra::image direct;
    lumetra::imageDescriptor d;
    d.pImage = &direct;
    d.pixelLayout = lumetra::PIXEL_ARGB;
    d.width = 40;
    d.height = 30;
    // The descriptor is given no stride. At 32 bits a pixel a row is 40 * 4 = 160 bytes with no
    // padding, so the rows are contiguous.
    d.pPixels = reinterpret_cast<const std::uint32_t*>(argb.constBits());
    ASSERT_TRUE(lumetra::image::calculateFeatureData(d));

    for (QImage::Format f : {QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGB888,
                             QImage::Format_ARGB32_Premultiplied}) {
        lumetra::image record;
        EXPECT_TRUE(calculateQImageFeatureData(gradient(40, 30, f), record)) << f;
        EXPECT_TRUE(record.featureDataValid());
        EXPECT_EQ(vectorOf(record), vectorOf(direct)) << "format " << f;
    }
}

TEST(QImageFeatures, PicturesWithForeignStridesAreRead)
{
    // A picture over foreign memory with padding at the end of every row.
    const QImage source = gradient(20, 12, QImage::Format_ARGB32);
    // Each row takes 24 * 4 = 96 bytes, of which the picture fills 80. The other 16 keep 0xAB and
    // would alter the features if read as pixels.
    std::vector<uchar> padded(std::size_t(24 * 4) * 12, 0xAB);
    for (int y = 0; y < 12; ++y)
        std::memcpy(padded.data() + std::size_t(y) * 24 * 4, source.constScanLine(y), 20 * 4);
    // The QImage does not copy this buffer, so padded must outlive it.
    const QImage wrapped(padded.data(), 20, 12, 24 * 4, QImage::Format_ARGB32);

    lumetra::image a, b;
    ASSERT_TRUE(calculateQImageFeatureData(source, a));
    ASSERT_TRUE(calculateQImageFeatureData(wrapped, b));
    EXPECT_EQ(vectorOf(a), vectorOf(b));
}

TEST(QImageFeatures, UnusablePicturesLeaveTheRecordInvalid)
{
    lumetra::image record;
    EXPECT_FALSE(calculateQImageFeatureData(QImage(), record));
    EXPECT_FALSE(calculateQImageFeatureData(gradient(7, 30, QImage::Format_ARGB32), record));
    EXPECT_FALSE(record.featureDataValid());
}
