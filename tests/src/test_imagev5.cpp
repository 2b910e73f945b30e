/*
 * Checks imageV5 rasters of 32-bit pixels with 8-bit channels, and the basics of arrayV5, through
 * their public calls alone. Most raster tests wrap a std::vector that the test owns, so a pixel
 * address can be checked as an offset from the vector's data; the vector is declared before the
 * raster and so outlives it. Refused calls are checked for their cause and often for leaving the
 * raster as it was. The case tables hold expected values worked out by hand from stride, border
 * and region.
 */
#include "arrayv5.h"
#include "imageerror.h"
#include "imagev5.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using raster = imageV5<unsigned int, unsigned char>;

// Passes only when the statement throws an imageError with the expected cause; a normal return is
// recorded as a failure, and an exception of another type goes on to the test framework. A failure
// does not end the test, so the checks after it still run. The do/while (0) makes the whole a
// single statement that takes a semicolon.
#define EXPECT_IMAGE_ERROR(statement, expectedCause)                                      \
    do {                                                                                \
        try {                                                                           \
            statement;                                                                  \
            ADD_FAILURE() << "no imageError from " #statement;                          \
        } catch (const imageError& e) {                                                 \
            EXPECT_EQ(e.cause(), (expectedCause)) << e.causeStr();                      \
        }                                                                               \
    } while (0)

} // namespace

TEST(FeatureRaster, WrapsTheCallersPixelsWithoutCopyingOrFreeingThem)
{
    std::vector<unsigned int> pixels(64);
    // Gives every pixel its own value with four differing bytes above zero: i = 63 yields
    // 0x3F7EBDFC, no byte carrying into the next. A stray write or clear would therefore show in
    // the comparison with the saved copy.
    for (unsigned int i = 0; i < 64; ++i)
        pixels[i] = 0x01020304u * i;
    const std::vector<unsigned int> before = pixels;

    raster r;
    r.create(8, 8, 0, true, pixels.data());
    EXPECT_TRUE(r.created());
    EXPECT_TRUE(r.isBased());
    EXPECT_EQ(r.pFirstPixel(), pixels.data());
    EXPECT_EQ(r.width(), 8u);
    EXPECT_EQ(r.height(), 8u);
    EXPECT_EQ(r.lineWrap(), 0u);
    EXPECT_EQ(r.getColorSpace(), raster::none);

    // The vector still owns its memory here, so destroy must only let go of it; reading the pixels
    // afterwards checks that they kept their values.
    r.destroy();
    EXPECT_FALSE(r.created());
    EXPECT_EQ(pixels, before);
    // Destroyed rasters can be created again.
    r.create(4, 4, 2, false, nullptr);
    EXPECT_FALSE(r.isBased());
}

TEST(FeatureRaster, CreateChecksItsParametersInOrder)
{
    unsigned int pixel = 0;
    // Rows with several bad values fix which check wins: 0x20000 with border 11 breaks three rules
    // and must report the zero size, 10x16385 with border 11 the height before the border. The
    // last row passes one pixel for an 8x8 raster, which is enough because create has to throw.
    struct Case {
        unsigned int width, height, border;
        bool based;
        unsigned int* data;
        imageError::eCause cause;
    } cases[] = {
        {0, 8, 0, false, nullptr, imageError::BadParameter},
        {8, 0, 0, false, nullptr, imageError::BadParameter},
        {8, 8, 0, true, nullptr, imageError::BadParameter},
        {0, 20000, 11, false, nullptr, imageError::BadParameter}, // size checked before limits
        {16385, 10, 0, false, nullptr, imageError::ImageTooBig},
        {10, 16385, 11, false, nullptr, imageError::ImageTooBig},
        {8, 8, 11, true, &pixel, imageError::ImageBorderTooBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " border " << c.border);
        // Each case needs a fresh raster, because one that was created already would answer
        // AlreadyCreated.
        raster r;
        EXPECT_IMAGE_ERROR(r.create(c.width, c.height, c.border, c.based, c.data), c.cause);
        EXPECT_FALSE(r.created());
    }

    raster r;
    // Width 16384 and border 10 are the largest accepted values, one below those refused in the
    // table.
    r.create(16384, 1, 10, false, nullptr);
    EXPECT_IMAGE_ERROR(r.create(8, 8, 0, false, nullptr), imageError::AlreadyCreated);
    EXPECT_EQ(r.width(), 16384u); // the raster is as it was
}

TEST(FeatureRaster, RegionsOfInterestAreCheckedAndAddressed)
{
    std::vector<unsigned int> pixels(8 * 4);
    raster r;
    r.create(8, 4, 0, true, pixels.data());
    // For a valid region in this borderless raster of width 8, offset is y * 8 + x and wrap is 8 -
    // w: {2, 1, 1, 3} gives 10 and 7. Regions may touch an edge (5 + 3 = 8) but not pass it (6 + 3
    // = 9), and an empty region is refused.
    struct Case {
        unsigned int x, y, w, h;
        bool valid;
        unsigned int offset, wrap;
    } cases[] = {
        {5, 0, 3, 1, true, 5, 5},
        {6, 0, 3, 1, false, 0, 0},
        {0, 3, 8, 1, true, 24, 0},
        {2, 1, 1, 3, true, 10, 7},
        {0, 0, 0, 1, false, 0, 0},
        {0, 0, 1, 0, false, 0, 0},
        {8, 0, 1, 1, false, 0, 0},
        {0, 4, 1, 1, false, 0, 0},
        {0, 0, 8, 5, false, 0, 0},
        {1, 0, 0xFFFFFFFFu, 1, false, 0, 0}, // x + width wraps around in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        // Back to the whole raster, so that a refused region can be recognised by a width of 8 and
        // the first pixel at the start of the vector.
        r.disableRoi();
        if (!c.valid) {
            EXPECT_IMAGE_ERROR(r.setRoi(c.x, c.y, c.w, c.h), imageError::BadRoi);
            EXPECT_EQ(r.width(), 8u); // unchanged
            EXPECT_EQ(r.pFirstPixel(), pixels.data());
            continue;
        }
        // The valid cases go through the rect overload and the refused ones through the four
        // numbers, so both forms are exercised.
        r.setRoi(rect<unsigned int>{c.x, c.y, c.w, c.h});
        EXPECT_EQ(r.width(), c.w);
        EXPECT_EQ(r.height(), c.h);
        EXPECT_EQ(r.pFirstPixel() - pixels.data(), std::ptrdiff_t(c.offset));
        EXPECT_EQ(r.lineWrap(), c.wrap);
    }

    raster notCreated;
    EXPECT_IMAGE_ERROR(notCreated.setRoi(0, 0, 1, 1), imageError::ImageNotCreated);
}

TEST(FeatureRaster, BorderedRegionsSkipTheBorder)
{
    raster r;
    r.create(4, 3, 2, false, nullptr); // stride 8
    // The first pixel inside the border. The stride is 4 + 2 * 2 = 8, leaving 4 pixels to skip
    // after a row; the region below starts at 1 * 8 + 1 = 9 and skips 8 - 2 = 6.
    const unsigned int* origin = r.pcFirstPixel();
    EXPECT_EQ(r.lineWrap(), 4u);
    r.setRoi(1, 1, 2, 2);
    EXPECT_EQ(r.pcFirstPixel() - origin, 9);
    EXPECT_EQ(r.lineWrap(), 6u);
}

TEST(FeatureRaster, RoiStackRestoresRegionsAndRefusesUnderflow)
{
    std::vector<unsigned int> pixels(100);
    raster r;
    r.create(10, 10, 0, true, pixels.data());
    r.setRoi(1, 2, 3, 4);
    r.pushRoi();
    r.setRoi(5, 5, 5, 5);
    r.pushRoi();
    // This region is never pushed, so the first popRoi drops it and brings back {5, 5, 5, 5}.
    r.setRoi(0, 0, 1, 1);

    r.popRoi();
    EXPECT_EQ(r.roi(), (rect<unsigned int>{5, 5, 5, 5}));
    r.popRoi();
    EXPECT_EQ(r.roi(), (rect<unsigned int>{1, 2, 3, 4}));
    // The address and wrap must follow the restored region too: 2 * 10 + 1 = 21 and 10 - 3 = 7.
    // Both pushes are used up by now, so a third pop has to throw and keep the region.
    EXPECT_EQ(r.pFirstPixel() - pixels.data(), 21);
    EXPECT_EQ(r.lineWrap(), 7u);
    EXPECT_IMAGE_ERROR(r.popRoi(), imageError::BadRoiStack);
    EXPECT_EQ(r.roi(), (rect<unsigned int>{1, 2, 3, 4}));
}

TEST(FeatureRaster, ChannelPositionsFollowTheColorSpace)
{
    // Positions count bytes from the low end of the pixel, so channel 2 sits at a shift of 16
    // bits; in ARGB that is red. Without a color space each position is -1.
    struct Case {
        raster::colorSpace cs;
        int alpha, red, green, blue;
    } cases[] = {
        {raster::none, -1, -1, -1, -1},
        {raster::ARGB, 3, 2, 1, 0},
        {raster::RGBA, 0, 3, 2, 1},
        {raster::ABGR, 3, 0, 1, 2},
        {raster::BGRA, 0, 1, 2, 3},
    };
    raster r;
    for (const Case& c : cases) {
        r.setColorSpace(c.cs);
        EXPECT_EQ(r.getColorSpace(), c.cs);
        EXPECT_EQ(r.alphaChannel(), c.alpha) << c.cs;
        EXPECT_EQ(r.redChannel(), c.red) << c.cs;
        EXPECT_EQ(r.greenChannel(), c.green) << c.cs;
        EXPECT_EQ(r.blueChannel(), c.blue) << c.cs;
    }
    // The comma operator sets the color space first and then yields isARGB(); the extra
    // parentheses keep the macro from taking the comma as an argument separator.
    EXPECT_TRUE((r.setColorSpace(raster::ARGB), r.isARGB()));
    EXPECT_IMAGE_ERROR(r.setColorSpace(static_cast<raster::colorSpace>(7)), imageError::BadColorSpace);
    EXPECT_EQ(raster::maxChannelValue(), 255);
    EXPECT_EQ(raster::maxWidth(), 16384u);
    EXPECT_EQ(raster::maxBorderWidth(), 10u);
    EXPECT_EQ(raster::m_Channel2Shift, 16u);
}

TEST(FeatureRaster, CopyMovesRegionPixelsBetweenStrides)
{
    std::vector<unsigned int> source(6 * 5);
    for (unsigned int i = 0; i < source.size(); ++i)
        source[i] = 1000 + i;
    raster from;
    from.create(6, 5, 0, true, source.data());
    // The region starts at index 1 * 6 + 2 = 8, so its rows hold 1008 to 1010 and 1014 to 1016.
    from.setRoi(2, 1, 3, 2);

    raster to;
    to.create(3, 2, 3, false, nullptr);
    to.copy(from);
    const unsigned int* p = to.pcFirstPixel();
    // The target's border of 3 on both sides makes its stride 9, unlike the source's 6, so the
    // copy has to step each side by its own stride.
    const unsigned int stride = 3 + 2 * 3;
    EXPECT_EQ(p[0], 1008u);
    EXPECT_EQ(p[2], 1010u);
    EXPECT_EQ(p[stride], 1014u);
    EXPECT_EQ(p[stride + 2], 1016u);

    // Whole borderless rasters of one width: a single block copy.
    std::vector<unsigned int> target(source.size());
    raster whole;
    whole.create(6, 5, 0, true, target.data());
    // Widens the source to 6x5 again, which the whole copy needs and which makes the 2x2 target
    // below a size mismatch.
    from.disableRoi();
    whole.copy(from);
    EXPECT_EQ(target, source);

    raster small;
    small.create(2, 2, 0, false, nullptr);
    EXPECT_IMAGE_ERROR(small.copy(from), imageError::ImageNotSameDim);
    raster none;
    EXPECT_IMAGE_ERROR(none.copy(from), imageError::ImageNotCreated);
}

TEST(FeatureArray, HoldsCountAndFill)
{
    arrayV5<unsigned char> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.pVals(), nullptr);

    arrayV5<float> filled(5, 2.5f);
    EXPECT_EQ(filled.size(), 5u);
    EXPECT_FALSE(filled.empty());
    for (unsigned int i = 0; i < filled.size(); ++i)
        EXPECT_EQ(filled[i], 2.5f);
    filled.at(4) = 1.0f;
    EXPECT_EQ(filled.pVals()[4], 1.0f);

    // Only the count is checked here, as no fill value was given.
    arrayV5<unsigned char> three(3);
    EXPECT_EQ(three.size(), 3u);
}
