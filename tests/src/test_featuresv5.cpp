#include "featuresv5.h"
#include "imageerror.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using raster = imageV5<unsigned int, unsigned char>;

unsigned int argb(unsigned int a, unsigned int r, unsigned int g, unsigned int b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

struct rgbBytes {
    int r, g, b;
};

rgbBytes bytesOf(const arrayV5<unsigned char>& out)
{
    return {out[0], out[1], out[2]};
}

bool operator==(const rgbBytes& x, const rgbBytes& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b;
}

std::ostream& operator<<(std::ostream& os, const rgbBytes& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

enum class mode { plain, skipAlpha, applyAlpha, applyAlphaBlack };

// Runs one extraction over all of the given ARGB pixels (one row); the result starts as
// (7, 7, 7) so that an untouched output shows.
bool measure(mode m, const std::vector<unsigned int>& pixels, rgbBytes& result,
             rgb<unsigned char> bg = {}, unsigned int width = 0)
{
    std::vector<unsigned int> copy = pixels;
    if (width == 0)
        width = unsigned(copy.size());
    raster r;
    r.create(width, unsigned(copy.size()) / width, 0, true, copy.data());
    r.setColorSpace(raster::ARGB);
    arrayV5<unsigned char> out(3, 7);
    byteMeanExtractorV5<float> extractor;
    extractor.setBgColor(bg);
    bool found = true;
    switch (m) {
    case mode::plain: extractor.extract(r, out); break;
    case mode::skipAlpha: found = extractor.extractSkipAlpha(r, out); break;
    case mode::applyAlpha: extractor.extractApplyAlpha(r, out); break;
    case mode::applyAlphaBlack: extractor.extractApplyAlphaBlackBG(r, out); break;
    }
    result = bytesOf(out);
    return found;
}

} // namespace

TEST(MeanExtractor, MeansOfTheThreeAlphaTreatments)
{
    const rgb<unsigned char> white{255, 255, 255};
    struct Case {
        const char* what;
        mode m;
        std::vector<unsigned int> pixels;
        rgb<unsigned char> bg;
        bool found;
        rgbBytes expected;
    } cases[] = {
        {"one pixel is returned exactly", mode::plain, {argb(0, 12, 200, 255)}, {}, true, {12, 200, 255}},
        {"127.5 truncates to 127", mode::plain, {argb(255, 0, 1, 2), argb(255, 255, 2, 3)}, {}, true, {127, 1, 2}},
        // 41 * (1/41 in single precision) is 0.99999994: the mean truncates to 0, as the
        // stored vectors have it; dividing by the count would give 1.
        {"the reciprocal is single precision", mode::plain, std::vector<unsigned int>(41, argb(255, 1, 41, 0)), {}, true, {0, 41, 0}},
        {"plain mean ignores alpha", mode::plain, {argb(0, 90, 90, 90), argb(255, 30, 30, 30)}, {}, true, {60, 60, 60}},
        {"all transparent: nothing measured", mode::skipAlpha, {argb(0, 10, 20, 30), argb(0, 40, 50, 60)}, {}, false, {7, 7, 7}},
        {"alpha 1 decides alone", mode::skipAlpha, {argb(0, 255, 255, 255), argb(1, 40, 50, 60), argb(0, 0, 0, 0)}, {}, true, {40, 50, 60}},
        {"transparent over white", mode::applyAlpha, {argb(0, 10, 20, 30)}, white, true, {255, 255, 255}},
        {"opaque over white", mode::applyAlpha, {argb(255, 10, 20, 30)}, white, true, {10, 20, 30}},
        // 200 * 51/255 = 40 and 100 * 51/255 = 20, plus white * 204/255 = 204.
        {"a fifth opaque over white", mode::applyAlpha, {argb(51, 200, 100, 0)}, white, true, {244, 224, 204}},
        // The opacity of alpha 51 is 0.19999993 in single precision, so 200 blends to
        // 39.99998 and truncates to 39, not 40: integer blending would give other vectors.
        {"black background scales by alpha", mode::applyAlpha, {argb(51, 200, 100, 255)}, {}, true, {39, 19, 50}},
        {"the black-background variant agrees", mode::applyAlphaBlack, {argb(51, 200, 100, 255)}, {}, true, {39, 19, 50}},
        {"coloured background", mode::applyAlpha, {argb(0, 0, 0, 0), argb(255, 100, 100, 100)}, {50, 150, 250}, true, {75, 125, 175}},
    };
    for (const Case& c : cases) {
        rgbBytes result{};
        EXPECT_EQ(measure(c.m, c.pixels, result, c.bg), c.found) << c.what;
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

TEST(MeanExtractor, MeasuresOnlyTheRegionOfInterestInItsColorSpace)
{
    // 4x3 RGBA pixels; the 2x2 region at (1, 1) holds red 10, 20, 30, 40.
    std::vector<unsigned int> pixels(12, 0xFFFFFFFFu);
    const unsigned int inner[4] = {5, 6, 9, 10};
    for (unsigned int i = 0; i < 4; ++i)
        pixels[inner[i]] = ((10u * (i + 1)) << 24) | (3u << 16) | (200u << 8) | 0xFFu;
    raster r;
    r.create(4, 3, 0, true, pixels.data());
    r.setColorSpace(raster::RGBA);
    r.setRoi(1, 1, 2, 2);
    arrayV5<unsigned char> out(3);
    meanExtractorV5<unsigned int, unsigned char, float> extractor;
    extractor.extract(r, out);
    EXPECT_EQ(bytesOf(out), (rgbBytes{25, 3, 200}));
}

TEST(MeanExtractor, RefusesWhatItCannotMeasure)
{
    std::vector<unsigned int> pixels(4);
    raster r;
    r.create(2, 2, 0, true, pixels.data());
    r.setColorSpace(raster::ARGB);
    byteMeanExtractorV5<float> extractor;

    arrayV5<unsigned char> four(4, 9);
    try {
        extractor.extract(r, four);
        ADD_FAILURE() << "four entries accepted";
    } catch (const imageError& e) {
        EXPECT_EQ(e.cause(), imageError::BadParameter);
    }
    EXPECT_EQ(four[0], 9);

    arrayV5<unsigned char> out(3);
    raster none;
    EXPECT_THROW(extractor.extractApplyAlpha(none, out), imageError);
    raster noColorSpace;
    noColorSpace.create(2, 2, 0, true, pixels.data());
    try {
        extractor.extractSkipAlpha(noColorSpace, out);
        ADD_FAILURE() << "no colour space accepted";
    } catch (const imageError& e) {
        EXPECT_EQ(e.cause(), imageError::BadColorSpace);
    }
}

TEST(MeanExtractor, TablesFollowTheBackgroundColour)
{
    byteMeanExtractorV5<float> extractor;
    EXPECT_EQ(extractor.bgRedLut()[0], 0.0f);
    EXPECT_EQ(extractor.alphaLut()[255], 1.0f);
    EXPECT_EQ(extractor.alphaLut()[0], 0.0f);

    extractor.setBgColor({255, 128, 0});
    EXPECT_EQ(extractor.bgColor(), (rgb<unsigned char>{255, 128, 0}));
    EXPECT_FLOAT_EQ(extractor.bgRedLut()[0], 255.0f);
    EXPECT_FLOAT_EQ(extractor.bgGreenLut()[0], 128.0f);
    EXPECT_FLOAT_EQ(extractor.bgRedLut()[51], 204.0f);
    EXPECT_EQ(extractor.bgBlueLut()[0], 0.0f);
    EXPECT_EQ(extractor.bgRedLut()[255], 0.0f);

    extractor.setBgColor({0, 0, 0});
    EXPECT_EQ(extractor.bgRedLut()[0], 0.0f);
}

TEST(MeanExtractor, LargeRegionsSumInSinglePrecision)
{
    // Beyond 2^24 a float sum loses the low bits of every addition; the stored vectors
    // of large images carry that rounding, so the sums must be taken exactly so.
    const unsigned int w = 300, h = 300;
    std::vector<unsigned int> pixels(w * h);
    // Red: 66260 pixels of 255 carry the sum past 2^24, where the remaining 1s are
    // lost: the float mean is 187, the exact one 188.
    for (unsigned int i = 0; i < pixels.size(); ++i)
        pixels[i] = argb(255, i < 66260 ? 255 : 1, (i * 7) % 256, (i % 3) ? 255 : 0);
    float sums[3] = {0, 0, 0};
    for (unsigned int p : pixels) {
        sums[0] += float((p >> 16) & 0xFF);
        sums[1] += float((p >> 8) & 0xFF);
        sums[2] += float(p & 0xFF);
    }
    const float reciprocal = 1.0f / float(w * h);
    const rgbBytes expected{int(sums[0] * reciprocal), int(sums[1] * reciprocal), int(sums[2] * reciprocal)};
    EXPECT_EQ(expected.r, 187); // the fixture does reach the rounding

    rgbBytes plain{}, skip{};
    ASSERT_TRUE(measure(mode::plain, pixels, plain, {}, w));
    ASSERT_TRUE(measure(mode::skipAlpha, pixels, skip, {}, w));
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(skip, expected);
}

TEST(MeanExtractor, WideRegionsInEveryColorSpace)
{
    // Rows longer than 256 pixels of mostly high bytes, every byte position in use.
    const unsigned int w = 1000, h = 3;
    std::vector<unsigned int> pixels(w * h);
    for (unsigned int i = 0; i < pixels.size(); ++i)
        pixels[i] = (255u - i % 7) << 24 | (200u + i % 56) << 16 | (255u - i % 13) << 8 | (i * i) % 256;
    for (raster::colorSpace cs : {raster::ARGB, raster::RGBA, raster::ABGR, raster::BGRA}) {
        raster r;
        r.create(w, h, 0, true, pixels.data());
        r.setColorSpace(cs);
        r.setRoi(1, 1, w - 1, h - 1);
        float sums[3] = {0, 0, 0};
        for (unsigned int y = 1; y < h; ++y) {
            for (unsigned int x = 1; x < w; ++x) {
                const unsigned int p = pixels[y * w + x];
                sums[0] += float((p >> (8 * r.redChannel())) & 0xFF);
                sums[1] += float((p >> (8 * r.greenChannel())) & 0xFF);
                sums[2] += float((p >> (8 * r.blueChannel())) & 0xFF);
            }
        }
        const float reciprocal = 1.0f / float((w - 1) * (h - 1));
        arrayV5<unsigned char> out(3);
        meanExtractorV5<unsigned int, unsigned char, float> extractor;
        extractor.extract(r, out);
        EXPECT_EQ(bytesOf(out), (rgbBytes{int(sums[0] * reciprocal), int(sums[1] * reciprocal),
                                          int(sums[2] * reciprocal)}))
            << "colour space " << cs;
    }
}

TEST(MeanExtractor, EveryPixelOfTheRegionCountsAndNoOtherDoes)
{
    // Regions two rows high of every width around the steps of the summing loop, inside
    // a wider raster. A full region inside an empty frame has mean 255 only if no pixel
    // was missed; an empty region inside a full frame stays 0 only if nothing outside
    // was read (each stray 255 moves the mean of up to 255 pixels).
    for (unsigned int w : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 16u, 17u, 63u, 127u, 255u, 300u}) {
        for (bool fullRegion : {true, false}) {
            if (!fullRegion && 2 * w > 255)
                continue;
            const unsigned int rw = w + 5, rh = 4;
            std::vector<unsigned int> pixels(rw * rh, fullRegion ? 0u : 0xFFFFFFFFu);
            for (unsigned int y = 1; y < 3; ++y)
                for (unsigned int x = 2; x < 2 + w; ++x)
                    pixels[y * rw + x] = fullRegion ? 0xFFFFFFFFu : 0u;
            raster r;
            r.create(rw, rh, 0, true, pixels.data());
            r.setColorSpace(raster::ARGB);
            r.setRoi(2, 1, w, 2);
            arrayV5<unsigned char> out(3, 7);
            meanExtractorV5<unsigned int, unsigned char, float> extractor;
            extractor.extract(r, out);
            const int expected = fullRegion ? 255 : 0;
            EXPECT_EQ(bytesOf(out), (rgbBytes{expected, expected, expected}))
                << "width " << w << (fullRegion ? ", full region" : ", empty region");
        }
    }
}
