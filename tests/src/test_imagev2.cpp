/*
 * Tests the raster class that the image code builds on: creating and releasing its buffer, the
 * geometry of borders and skipped channels, regions of interest, filling, copying and the id
 * counter. An image must be created before it can be used; after that the channel layout and the
 * ROI decide which bytes the pixel operations touch, and each of the two has its own stack for
 * saving and restoring. A refused call must leave the earlier state in place, which many tests
 * check right after the error. causeOf turns an exception into its cause, with -1 for a call that
 * threw nothing.
 */
#include "imagev2.h"

#include "common/imageerrorcause.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

using image8 = imagev2<unsigned char>;

namespace {

// A based 4-channel image over a caller buffer whose bytes are 0, 1, 2, ...
struct wrapped {
    // The bytes are sized and numbered before create receives the pointer. They are also declared
    // ahead of the image, so they are destroyed after it and the image never outlives its buffer.
    // Byte values repeat after 255, but the largest buffer used here, 4x4 pixels, has only 64
    // bytes.
    explicit wrapped(unsigned int w, unsigned int h, unsigned int border = 0)
        : bytes(std::size_t(w + 2 * border) * (h + 2 * border) * 4)
    {
        std::iota(bytes.begin(), bytes.end(), 0);
        img.create(w, h, 4, border, 0, 0, true, bytes.data());
    }
    std::vector<unsigned char> bytes;
    image8 img;
};

} // namespace

TEST(ImageV2, CreateChecksItsArgumentsInOrder)
{
    unsigned char data[4] = {};
    const struct {
        unsigned int w, h, channels, border;
        bool based;
        unsigned char* data;
        int cause;
    } cases[] = {
        {16384, 16384, 1, 0, false, nullptr, -1},
        {16385, 16, 1, 0, false, nullptr, imageError::ImageTooBig},
        {16, 16385, 1, 0, false, nullptr, imageError::ImageTooBig},
        {0, 16, 1, 0, false, nullptr, imageError::BadParameter},
        {16, 0, 1, 0, false, nullptr, imageError::BadParameter},
        {16, 16, 0, 0, false, nullptr, imageError::BadParameter},
        {1, 1, 4, 0, true, nullptr, imageError::BadParameter},
        {1, 1, 4, 0, true, data, -1},
        {16, 16, 1, 10, false, nullptr, -1},
        {16, 16, 1, 11, false, nullptr, imageError::ImageBorderTooBig},
        // zero size is reported before an oversized side or border
        {0, 16385, 1, 11, false, nullptr, imageError::BadParameter},
    };
    for (const auto& c : cases) {
        // Each row needs a fresh image, as a second create on the same one is refused. The first
        // row really allocates 16384 * 16384 bytes, which is 256 MiB.
        image8 img;
        EXPECT_EQ(causeOf([&] { img.create(c.w, c.h, c.channels, c.border, 0, 0, c.based, c.data); }), c.cause)
            << c.w << "x" << c.h << " channels " << c.channels << " border " << c.border;
        // A failed create must leave the image uncreated, not half set up.
        EXPECT_EQ(img.created(), c.cause == -1);
        if (c.cause == -1) {
            EXPECT_EQ(img.width(), c.w);
            EXPECT_EQ(img.height(), c.h);
            EXPECT_EQ(img.isBased(), c.based);
        }
    }
    EXPECT_EQ(imageError::causeStr(imageError::ImageBorderTooBig), "image border too big");
}

TEST(ImageV2, CreateTwiceFailsAndKeepsTheImage)
{
    image8 img;
    img.create(3, 2, 3);
    // The pointer is kept to show that the refused call neither replaced the buffer nor changed
    // the size.
    unsigned char* first = img.pFirstPixel();
    EXPECT_EQ(causeOf([&] { img.create(5, 5, 1); }), imageError::AlreadyCreated);
    EXPECT_EQ(img.width(), 3u);
    EXPECT_EQ(img.pFirstPixel(), first);
}

// The first request is 2^28 pixels of nearly 2^32 bytes, about 2^60, which still fits a 64-bit
// size and so fails in the allocation itself. In the second, 0xFFFFFFFF + 1 would wrap to 0 in 32
// bits, so the sum has to be checked before it is used.
TEST(ImageV2, UnsatisfiableBufferThrowsBadAlloc)
{
    image8 img;
    // About 10^18 bytes: more than any address space can hold.
    EXPECT_EQ(causeOf([&] { img.create(16384, 16384, 0xFFFFFFF0u); }), imageError::BadAlloc);
    EXPECT_FALSE(img.created());
    // Channel counts whose sum does not fit the pixel size are refused.
    EXPECT_EQ(causeOf([&] { img.create(1, 1, 0xFFFFFFFFu, 0, 1); }), imageError::BadParameter);
}

TEST(ImageV2, BufferGeometryWithBorder)
{
    image8 img;
    // Five pixels and a border of 2 on both sides make a line of 9 pixels. One pre channel and
    // three primary ones make 4 bytes per pixel, so a line takes 36 bytes.
    img.create(5, 4, 3, 2, 1, 0);
    EXPECT_EQ(img.channels(), 4u);
    EXPECT_EQ(img.primChannels(), 3u);
    EXPECT_EQ(img.lineOffset(), 9u * 4);
    // The wrap is the distance from the end of one row to the start of the next: 9 - 5 = 4 pixels,
    // or 16 bytes.
    EXPECT_EQ(img.lineWrap(), 4u * 4);
    // Two border lines of 9 pixels and two border pixels in the first row come before the image:
    // 20 pixels, or 80 bytes.
    EXPECT_EQ(img.pFirstPixel() - img.pBuffer(), 2 * (9 + 1) * 4);
    EXPECT_EQ(img.pPixelAt(2, 3) - img.pFirstPixel(), (9 * 3 + 2) * 4);
    // Channel 1 counts from the first primary channel, so the single pre channel moves it to byte
    // 2.
    EXPECT_EQ(img.pAtChannel(2, 3, 1) - img.pPixelAt(2, 3), 2);
    EXPECT_TRUE(img.hasBorders());
    EXPECT_TRUE(img.hasPreChannels());
    EXPECT_FALSE(img.hasPostChannels());
}

TEST(ImageV2, ColourSpaceFromChannelsAndChannelIndices)
{
    // Only one and three channels get a colour space from create; two and four stay at NOSPACE
    // until one is set. An index of -1 means that the colour space has no such channel.
    const struct {
        unsigned int channels;
        image8::colorSpace set; // NOSPACE: keep what create chose
        image8::colorSpace expected;
        bool alpha;
        int a, r, g, b;
    } cases[] = {
        {1, image8::NOSPACE, image8::GREY, false, -1, -1, -1, -1},
        {2, image8::NOSPACE, image8::NOSPACE, false, -1, -1, -1, -1},
        {3, image8::NOSPACE, image8::RGB, false, -1, 0, 1, 2},
        {3, image8::BGR, image8::BGR, false, -1, 2, 1, 0},
        {4, image8::NOSPACE, image8::NOSPACE, false, -1, -1, -1, -1},
        {4, image8::ARGB, image8::ARGB, true, 0, 1, 2, 3},
        {4, image8::RGBA, image8::RGBA, true, 3, 0, 1, 2},
        {4, image8::ABGR, image8::ABGR, false, 0, 3, 2, 1},
        {4, image8::BGRA, image8::BGRA, true, 3, 2, 1, 0},
    };
    for (const auto& c : cases) {
        image8 img;
        img.create(2, 2, c.channels);
        if (c.set != image8::NOSPACE)
            img.setColorSpace(c.set);
        SCOPED_TRACE(testing::Message() << "channels " << c.channels << " space " << c.expected);
        EXPECT_EQ(img.getColorSpace(), c.expected);
        EXPECT_EQ(img.hasAlpha(), c.alpha);
        EXPECT_EQ(img.alphaChannel(), c.a);
        EXPECT_EQ(img.redChannel(), c.r);
        EXPECT_EQ(img.greenChannel(), c.g);
        EXPECT_EQ(img.blueChannel(), c.b);
    }

    image8 bgrx;
    bgrx.create(2, 2, 3, 0, 0, 1);
    // The order is BGR and the fourth byte is skipped. isBGR depends on the number of primary
    // channels as well as on the colour space.
    bgrx.setColorSpace(image8::BGR);
    EXPECT_TRUE(bgrx.isBGR());
    EXPECT_FALSE(bgrx.isRGB());
    bgrx.setPostChannels(0); // four primary channels are no longer BGR
    EXPECT_FALSE(bgrx.isBGR());
}

TEST(ImageV2, ChannelLayoutChangesAndStack)
{
    image8 img;
    EXPECT_EQ(causeOf([&] { img.setPreChannels(1); }), imageError::ImageNotCreated);
    img.create(4, 4, 4);

    // The steps run on one image, each starting from the layout the previous one left. Pre,
    // primary and post always add up to 4, and at least one must stay primary. A refused step
    // repeats the layout of the row before it: with three pre channels, one post channel would
    // leave none.
    const struct {
        bool pre; // else post
        unsigned int n;
        int cause;
        unsigned int pre_, prim, post;
    } steps[] = {
        {true, 3, -1, 3, 1, 0},
        {true, 4, imageError::BadParameter, 3, 1, 0},
        {false, 1, imageError::BadParameter, 3, 1, 0}, // would leave no primary channel
        {true, 0, -1, 0, 4, 0},
        {false, 1, -1, 0, 3, 1},
        {true, 3, imageError::BadParameter, 0, 3, 1},
        {true, 2, -1, 2, 1, 1},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(causeOf([&] { s.pre ? img.setPreChannels(s.n) : img.setPostChannels(s.n); }), s.cause)
            << (s.pre ? "pre " : "post ") << s.n;
        EXPECT_EQ(img.preChannels(), s.pre_);
        EXPECT_EQ(img.primChannels(), s.prim);
        EXPECT_EQ(img.postChannels(), s.post);
        EXPECT_EQ(img.channels(), 4u);
    }

    // The two pushed layouts come back in reverse order. The change to three pre channels is not
    // pushed, so the first pop discards it.
    img.pushChannelLayout();          // {2, 1, 1}
    img.setPostChannels(0);
    img.setPreChannels(0);
    img.pushChannelLayout();          // {0, 4, 0}
    img.setPreChannels(3);
    img.popChannelLayout();
    EXPECT_EQ(img.primChannels(), 4u);
    img.popChannelLayout();
    EXPECT_EQ(img.preChannels(), 2u);
    EXPECT_EQ(img.primChannels(), 1u);
    EXPECT_EQ(img.postChannels(), 1u);
    // Popping an empty stack throws and leaves the current layout as it was.
    EXPECT_EQ(causeOf([&] { img.popChannelLayout(); }), imageError::BadChannelLayoutStack);
    EXPECT_EQ(img.preChannels(), 2u);
}

TEST(ImageV2, FillTouchesOnlyPrimaryBytesOfTheRoi)
{
    wrapped w(4, 3);
    std::vector<unsigned char> before = w.bytes;
    const unsigned char v255[] = {255};
    // With three pre channels only the fourth byte of each pixel is primary, so fill reads a
    // single value.
    w.img.setPreChannels(3);
    w.img.fill(v255);
    for (std::size_t i = 0; i < w.bytes.size(); ++i)
        EXPECT_EQ(w.bytes[i], i % 4 == 3 ? 255 : before[i]) << i;

    // The opaque-alpha idiom, then three colour bytes over an ROI.
    w.img.setPreChannels(0);
    // The pre channels had to be cleared first: with three of them still set, one post channel
    // would leave no primary channel and be refused.
    w.img.setPostChannels(1);
    // The snapshot is taken again because the first fill changed every fourth byte to 255.
    before = w.bytes;
    w.img.setRoi(1, 1, 2, 2);
    const unsigned char bgr[] = {7, 8, 9};
    w.img.fill(bgr);
    for (unsigned int y = 0; y < 3; ++y) {
        for (unsigned int x = 0; x < 4; ++x) {
            // Rows are 4 pixels of 4 bytes without padding, so pixel (1, 1) starts at byte (4 + 1)
            // * 4 = 20.
            const std::size_t i = (y * 4 + x) * 4;
            const bool inRoi = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(w.bytes[i], inRoi ? 7 : before[i]);
            EXPECT_EQ(w.bytes[i + 1], inRoi ? 8 : before[i + 1]);
            EXPECT_EQ(w.bytes[i + 2], inRoi ? 9 : before[i + 2]);
            EXPECT_EQ(w.bytes[i + 3], 255);
        }
    }

    EXPECT_EQ(causeOf([&] { w.img.fill(nullptr); }), imageError::BadParameter);
    image8 none;
    EXPECT_EQ(causeOf([&] { none.fill(bgr); }), imageError::ImageNotCreated);
}

TEST(ImageV2, FillOfWholePixelsOnContiguousAndBorderedImages)
{
    // 4 equal bytes, 4 different bytes and 1 byte per pixel take different fast paths.
    const std::vector<std::vector<unsigned char>> values = {{5, 5, 5, 5}, {1, 2, 3, 4}, {9}};
    for (const auto& value : values) {
        // Without a border the rows follow each other directly; with one there are gaps between
        // them that a fill in a single run would overwrite.
        for (unsigned int border : {0u, 2u}) {
            image8 img;
            const unsigned int c = static_cast<unsigned int>(value.size());
            img.create(5, 3, c, border);
            const unsigned char zero[4] = {};
            // The border is set to 0, which none of the fill values contains, so that a fill
            // reaching into it can be seen. For border 0 this call does nothing.
            img.fillBorders(zero);
            img.fill(value.data());
            for (unsigned int y = 0; y < 3; ++y)
                for (unsigned int x = 0; x < 5; ++x)
                    for (unsigned int k = 0; k < c; ++k)
                        ASSERT_EQ(img.tAtChannel(x, y, k), value[k]) << x << "," << y;
            if (border) { // the border stays as it was
                // The byte just before the first pixel is the last byte of the left border in that
                // row.
                EXPECT_EQ(img.pFirstPixel()[-1], 0);
            }
        }
    }
}

TEST(ImageV2, FillComparedReplacesOnlyMatchingPixels)
{
    image8 img;
    img.create(3, 1, 2);
    unsigned char* p = img.pFirstPixel();
    const unsigned char start[] = {1, 2, 1, 3, 1, 2};
    std::copy(start, start + 6, p);
    const unsigned char value[] = {9, 9}, compare[] = {1, 2};
    // The comparison covers the whole pixel: the middle one, {1, 3}, agrees with {1, 2} in its
    // first byte only and is kept.
    img.fillCompared(value, compare);
    const unsigned char expected[] = {9, 9, 1, 3, 9, 9};
    EXPECT_TRUE(std::equal(expected, expected + 6, p));
    EXPECT_EQ(causeOf([&] { img.fillCompared(value, nullptr); }), imageError::BadParameter);
}

TEST(ImageV2, RoiMustLieInsideTheImage)
{
    image8 img;
    EXPECT_EQ(causeOf([&] { img.setRoi(0, 0, 1, 1); }), imageError::ImageNotCreated);
    // The border of 1 does not enlarge the permitted area: a width of 11 is refused even though
    // the buffer has pixels there.
    img.create(10, 8, 3, 1);
    img.setRoi(1, 1, 2, 2);
    // This ROI is in force before each case, so a refused call can be recognised by finding it
    // unchanged.
    const rect<unsigned int> kept{1, 1, 2, 2};
    const struct {
        rect<unsigned int> roi;
        int cause;
    } cases[] = {
        {{0, 0, 10, 8}, -1},
        {{9, 7, 1, 1}, -1},
        {{0, 0, 11, 8}, imageError::BadRoi},
        {{0, 0, 10, 9}, imageError::BadRoi},
        {{10, 0, 1, 1}, imageError::BadRoi},
        {{3, 3, 0, 2}, imageError::BadRoi},
        {{3, 3, 2, 0}, imageError::BadRoi},
        {{5, 0, 0xFFFFFFFFu, 1}, imageError::BadRoi}, // x + width wraps around
    };
    // In the wrapping row, 5 + 0xFFFFFFFF becomes 4 in 32 bits, which would pass a plain
    // comparison with the width of 10.
    for (const auto& c : cases) {
        EXPECT_EQ(causeOf([&] { img.setRoi(c.roi); }), c.cause) << c.roi.x << "," << c.roi.y << " "
                                                                << c.roi.width << "x" << c.roi.height;
        EXPECT_TRUE(img.getRoi() == (c.cause == -1 ? c.roi : kept));
        img.setRoi(kept);
    }
}

TEST(ImageV2, RoiMovesPixelAccessAndLineWrap)
{
    image8 img;
    // A line is 10 + 2 * 2 = 14 pixels of 3 bytes, the base of all the offsets below.
    img.create(10, 8, 3, 2);
    EXPECT_FALSE(img.roiEnabled());
    img.setRoi(3, 2, 4, 5);
    EXPECT_TRUE(img.roiEnabled());
    // While an ROI is set, width and height report its size and not that of the whole image.
    EXPECT_EQ(img.width(), 4u);
    EXPECT_EQ(img.height(), 5u);
    EXPECT_EQ(img.pRoiFirstPixel(), img.pFirstPixel() + (14 * 2 + 3) * 3);
    // Coordinates count from the corner of the ROI, so (1, 1) means pixel (4, 3) of the image.
    EXPECT_EQ(img.pPixelAt(1, 1), img.pFirstPixel() + (14 * 3 + 4) * 3);
    // The wrap grows with a narrower ROI, as 14 - 4 = 10 pixels must be skipped to reach its next
    // row. With the ROI off it falls back to the two borders, 4 pixels.
    EXPECT_EQ(img.lineWrap(), (14u - 4) * 3);
    img.disableRoi();
    EXPECT_FALSE(img.roiEnabled());
    EXPECT_EQ(img.lineWrap(), 4u * 3);
    EXPECT_EQ(img.pRoiFirstPixel(), img.pFirstPixel());
}

TEST(ImageV2, RoiStack)
{
    image8 img;
    img.create(10, 10, 1);
    img.setRoi(1, 1, 5, 5);
    // setRoi replaces the current ROI without saving the old one, so the stack is still empty
    // here.
    EXPECT_EQ(causeOf([&] { img.popRoi(); }), imageError::BadRoiStack);
    EXPECT_TRUE(img.getRoi() == (rect<unsigned int>{1, 1, 5, 5}));

    img.pushRoi();
    img.setRoi(2, 2, 1, 1);
    img.pushRoi();
    // Switching the ROI off does not touch the stack; the pop that follows switches it on again
    // with the saved rectangle.
    img.disableRoi();
    img.popRoi();
    EXPECT_TRUE(img.getRoi() == (rect<unsigned int>{2, 2, 1, 1}));
    // A pop must also recompute the start pointer: row 2 of 10 bytes plus column 2 gives 22.
    EXPECT_EQ(img.pRoiFirstPixel(), img.pFirstPixel() + 22);
    img.popRoi();
    EXPECT_TRUE(img.getRoi() == (rect<unsigned int>{1, 1, 5, 5}));
    EXPECT_EQ(img.lineWrap(), 5u);
    EXPECT_EQ(causeOf([&] { img.popRoi(); }), imageError::BadRoiStack);
}

TEST(ImageV2, ClippedRoiIsTheIntersection)
{
    image8 img;
    img.create(10, 8, 1);
    // The input is signed because it may start left of or above the image. For {-3, -2, 5, 4} the
    // right edge is -3 + 5 = 2 and the lower one 2, which leaves {0, 0, 2, 2}. In the last row x +
    // width exceeds the range of int, so that sum must not be formed in int.
    const struct {
        rect<int> in;
        int cause;
        rect<unsigned int> out;
    } cases[] = {
        {{-3, -2, 5, 4}, -1, {0, 0, 2, 2}},
        {{7, 5, 10, 10}, -1, {7, 5, 3, 3}},
        {{-5, -5, 100, 100}, -1, {0, 0, 10, 8}},
        {{2, 3, 4, 2}, -1, {2, 3, 4, 2}},
        {{10, 0, 1, 1}, imageError::BadRoi, {}},
        {{0, 8, 1, 1}, imageError::BadRoi, {}},
        {{0, 0, 0, 1}, imageError::BadRoi, {}},
        {{0, 0, 1, -1}, imageError::BadRoi, {}},
        {{-4, 0, 3, 1}, imageError::BadRoi, {}}, // wholly left of the image
        {{-4, 0, 4, 1}, imageError::BadRoi, {}}, // touches it with an empty intersection
        {{2147483647, 0, 2147483647, 1}, imageError::BadRoi, {}},
    };
    for (const auto& c : cases) {
        // Each case starts without an ROI, so after a refusal getRoi must still give the full
        // image rectangle.
        img.disableRoi();
        EXPECT_EQ(causeOf([&] { img.setClippedRoi(c.in); }), c.cause)
            << c.in.x << "," << c.in.y << " " << c.in.width << "x" << c.in.height;
        EXPECT_TRUE(img.getRoi() == (c.cause == -1 ? c.out : img.imageRect()));
    }
}

TEST(ImageV2, BordersFillAndExtend)
{
    image8 img;
    // Two pixels with a border of 2 on each side give lines of 6 bytes and a buffer of 36.
    img.create(2, 2, 1, 2);
    const unsigned char zero[] = {0};
    img.fillBorders(zero);
    unsigned char* p = img.pFirstPixel();
    const std::size_t line = img.lineOffset();
    p[0] = 1;
    p[1] = 2;
    p[line] = 3;
    p[line + 1] = 4;
    const unsigned char seven[] = {7};
    img.fillBorders(seven);
    // 6x6 buffer: border 7, image proper untouched
    const unsigned char filled[36] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 2, 7, 7,
                                      7, 7, 3, 4, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_TRUE(std::equal(filled, filled + 36, img.pBuffer()));

    // Each border pixel takes the value of the nearest image pixel, so the corner areas repeat the
    // corner pixels.
    img.extendToBorders();
    const unsigned char extended[36] = {1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2,
                                        3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4, 3, 3, 3, 4, 4, 4};
    EXPECT_TRUE(std::equal(extended, extended + 36, img.pBuffer()));

    image8 flat;
    flat.create(2, 2, 1);
    flat.fillBorders(seven); // no border: nothing to do, nothing written
    flat.extendToBorders();
    EXPECT_EQ(causeOf([&] { img.fillBorders(nullptr); }), imageError::BadParameter);
}

TEST(ImageV2, CopyBetweenLayoutsMovesPrimaryBytes)
{
    // A BGRx source ROI copied into an RGB image with a border: only the three colour
    // bytes move, and the source's skipped byte is not read into the target.
    wrapped src(4, 4);
    // The fourth byte becomes a skipped one, which gives source and target three primary channels
    // each despite their different pixel sizes.
    src.img.setPostChannels(1);
    src.img.setRoi(1, 2, 2, 2);
    image8 dst;
    dst.create(2, 2, 3, 1);
    const unsigned char zero[] = {0, 0, 0};
    dst.fillBorders(zero);
    // Bytes move by position, without conversion of colour order. The ROI starts at pixel 2 * 4 +
    // 1 = 9, so the first target byte receives 36.
    dst.copy(src.img);
    for (unsigned int y = 0; y < 2; ++y)
        for (unsigned int x = 0; x < 2; ++x)
            for (unsigned int c = 0; c < 3; ++c)
                EXPECT_EQ(dst.tAtChannel(x, y, c), static_cast<unsigned char>(((y + 2) * 4 + x + 1) * 4 + c));
    EXPECT_EQ(dst.pFirstPixel()[-1], 0);

    image8 other;
    // One row more than the target is enough to refuse the copy, since nothing is scaled or
    // clipped.
    other.create(2, 3, 3);
    EXPECT_EQ(causeOf([&] { dst.copy(other); }), imageError::ImageNotSameLayout);
    image8 fourChannels;
    fourChannels.create(2, 2, 4);
    EXPECT_EQ(causeOf([&] { dst.copy(fourChannels); }), imageError::ImageNotSameLayout);
    // The layouts match although border, skipped channels and full size differ; the active size
    // and the number of primary channels agree.
    EXPECT_TRUE(dst.sameLayout(src.img));
    image8 none;
    EXPECT_EQ(causeOf([&] { dst.copy(none); }), imageError::ImageNotCreated);
    EXPECT_EQ(causeOf([&] { none.copy(dst); }), imageError::ImageNotCreated);
    const unsigned char before = dst.tAtChannel(1, 1, 2);
    // Copying an image onto itself must leave its pixels as they are.
    dst.copy(dst);
    EXPECT_EQ(dst.tAtChannel(1, 1, 2), before);
}

TEST(ImageV2, TakeMovesBufferLayoutAndStacks)
{
    image8 a;
    // The target already has an image of its own, which take must replace instead of refusing as
    // create would.
    a.create(3, 3, 1);
    image8 b;
    b.create(4, 2, 4, 1);
    b.setColorSpace(image8::BGRA);
    b.setXResolution(72.0);
    // The state that is saved differs from the state in force afterwards, both for the ROI and for
    // the channels. Only then can the pops further down show that the stacks moved along.
    b.setRoi(1, 0, 2, 2);
    b.pushRoi();
    b.disableRoi();
    b.setPostChannels(1);
    b.pushChannelLayout();
    b.setPostChannels(0);
    unsigned char* bFirst = b.pFirstPixel();

    a.take(b);
    // The source must let go of the buffer, or both images would free the same memory.
    EXPECT_FALSE(b.created());
    EXPECT_EQ(b.pBuffer(), nullptr);
    EXPECT_EQ(a.pFirstPixel(), bFirst);
    EXPECT_EQ(a.width(), 4u);
    EXPECT_EQ(a.borderWidth(), 1u);
    EXPECT_EQ(a.getColorSpace(), image8::BGRA);
    EXPECT_EQ(a.xResolution(), 72.0);
    a.popRoi();
    EXPECT_TRUE(a.getRoi() == (rect<unsigned int>{1, 0, 2, 2}));
    EXPECT_EQ(a.primChannels(), 4u);
    a.popChannelLayout();
    EXPECT_EQ(a.primChannels(), 3u);

    a.destroy();
    EXPECT_FALSE(a.created());
    // destroy also puts the resolution back to its default of 300, so nothing of the taken image
    // carries over to the next create.
    EXPECT_EQ(a.xResolution(), 300.0);
    EXPECT_EQ(a.channels(), 0u);
    EXPECT_EQ(causeOf([&] { a.popRoi(); }), imageError::BadRoiStack);
    a.create(2, 2, 1); // a destroyed image can be created again
    EXPECT_TRUE(a.created());
}

TEST(ImageV2, DestroyLeavesABasedBufferAlone)
{
    // A based image frees nothing (the sanitizer build would catch a bad delete), and
    // reset forgets the buffer without touching it.
    wrapped w(2, 2);
    w.img.destroy();
    EXPECT_FALSE(w.img.created());
    // The vector still owns its memory, so the bytes can be read after the image is gone.
    EXPECT_EQ(w.bytes[5], 5);
    image8 own;
    own.create(2, 2, 1);
    own.pushRoi();
    // The pointer has to be fetched before reset, because afterwards the image no longer knows the
    // buffer and the caller must free it.
    unsigned char* buffer = own.pBuffer();
    own.reset();
    EXPECT_FALSE(own.created());
    EXPECT_EQ(causeOf([&] { own.popRoi(); }), imageError::BadRoiStack);
    delete[] buffer; // reset handed the buffer back to us
}

TEST(ImageV2, IdCounterCountsAndRunsOut)
{
    image8 first;
    // Ids come from one counter for all images of this type, so tests can only compare with an id
    // just handed out and not with a fixed number.
    const unsigned int before = first.id();
    {
        image8 second;
        EXPECT_EQ(second.id(), before + 1);
    }
    // The counter holds the last id given out, so setting it one below the maximum lets exactly
    // one more image be made.
    image8::setIdCounter(image8::m_uMaxId - 1);
    image8 last;
    EXPECT_EQ(last.id(), image8::m_uMaxId);
    // The id is taken in the constructor, so here the mere declaration throws.
    EXPECT_EQ(causeOf([] { image8 tooMany; }), imageError::ImageIdExceed);
    EXPECT_EQ(last.id(), image8::m_uMaxId);
    // The counter is put back to the last id used before the jump. Without this, constructing an
    // image in a later test of the same process would fail.
    image8::setIdCounter(before + 1);
}
