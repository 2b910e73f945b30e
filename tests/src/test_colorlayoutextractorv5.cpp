/*
 * Checks the path from an ARGB raster to a colour layout feature: the raster is cut into 8 x 8
 * cells, each cell yields one Y, Cb and Cr value, each plane goes through an 8 x 8 DCT, and scaled
 * coefficients form the result. The tests pin the grid, the refusals, the DCT against a slow
 * reference, and then whole features of images simple enough to work out by hand. The extractor
 * must be initialised with a raster before it extracts, and again for another raster.
 */
#include "colorlayoutextractorv5.h"
#include "imageerror.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using raster = imageV5<unsigned int, unsigned char>;
using extractor = byteColorLayoutExtractorV5<float>;

unsigned int argb(unsigned int a, unsigned int r, unsigned int g, unsigned int b)
{
    // Each argument must be 0 to 255, since a larger one would spill into the channel above it.
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The 18 components of a width x height ARGB image.
std::vector<float> layoutFeature(std::vector<unsigned int> pixels, unsigned int width, unsigned int height,
                                 extractor::alpha_mode mode = extractor::IGNORE_ALPHA,
                                 rgb<unsigned char> bg = {})
{
    raster r;
    r.create(width, height, 0, true, pixels.data());
    r.setColorSpace(raster::ARGB);
    extractor e;
    e.setAlphaMode(mode);
    e.setBgColor(bg);
    e.init(r);
    // Component 0 is the DC of Y, 1 that of Cr and 2 that of Cb, so Cr comes before Cb.
    std::vector<float> out(18);
    e.extractLumetraFeature(out.data());
    return out;
}

// The DCT straight from its definition, in double.
void referenceDct(const float* in, double* out)
{
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += in[y * 8 + x] * std::cos((2 * y + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * x + 1) * v * std::numbers::pi / 16);
            // These factors make the DC an eighth of the sum, which is 8 times the mean: a block
            // of 300s gives 64 * 300 / 8 = 2400.
            const double cu = u == 0 ? 1 / std::sqrt(2.0) : 1.0;
            const double cv = v == 0 ? 1 / std::sqrt(2.0) : 1.0;
            out[u * 8 + v] = 0.25 * cu * cv * sum;
        }
    }
}

std::uint32_t nextRandom(std::uint32_t& state)
{
    // The state wraps modulo 2^32, and the low 8 bits are dropped because they repeat after short
    // periods in such a generator.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void expectOnlyDc(const std::vector<float>& out)
{
    // A uniform plane has no AC part, so all components after the three DC ones must vanish.
    for (unsigned int i = 3; i < 18; ++i)
        EXPECT_NEAR(out[i], 0.0f, 1e-5f) << "component " << i;
}

} // namespace

TEST(ColorLayoutGrid, AxesArePartitionedWithTheOddCellRule)
{
    // The lengths in a row differ by at most one and add up to n, but the place of the longer
    // cells is fixed too: 17 pixels give the spare one to cell 1, not to the first or last cell.
    // Spreading the remainder differently would keep the total and still move the cell borders.
    struct Case {
        unsigned int n;
        unsigned int lengths[8];
    } cases[] = {
        {8, {1, 1, 1, 1, 1, 1, 1, 1}},
        {12, {1, 2, 1, 2, 1, 2, 1, 2}},
        {13, {2, 1, 2, 1, 2, 1, 2, 2}},
        {15, {2, 1, 2, 2, 2, 2, 2, 2}},
        {16, {2, 2, 2, 2, 2, 2, 2, 2}},
        {17, {2, 3, 2, 2, 2, 2, 2, 2}},
        {100, {12, 13, 12, 13, 12, 13, 12, 13}},
        {101, {13, 12, 13, 12, 13, 12, 13, 13}},
        {128, {16, 16, 16, 16, 16, 16, 16, 16}},
    };
    for (const Case& c : cases) {
        unsigned int lengths[8];
        extractor::partition(c.n, lengths);
        unsigned int total = 0;
        for (unsigned int i = 0; i < 8; ++i) {
            EXPECT_EQ(lengths[i], c.lengths[i]) << "n = " << c.n << ", cell " << i;
            total += lengths[i];
        }
        EXPECT_EQ(total, c.n);
    }
}

TEST(ColorLayoutGrid, CellsTileTheRaster)
{
    // The first index of a cell is its row, the second its column. A height of 100 gives rows of
    // 12 and 13 pixels in turn, so row 7 starts at 4 * 12 + 3 * 13 = 87; column 7 of a width of 13
    // starts at 11.
    std::vector<unsigned int> pixels(13 * 100);
    raster r;
    r.create(13, 100, 0, true, pixels.data());
    r.setColorSpace(raster::ARGB);
    extractor e;
    e.init(r);
    EXPECT_TRUE(e.initialized());
    EXPECT_EQ(e.cell(0, 0), (rect<unsigned int>{0, 0, 2, 12}));
    EXPECT_EQ(e.cell(0, 1), (rect<unsigned int>{2, 0, 1, 12}));
    EXPECT_EQ(e.cell(1, 0), (rect<unsigned int>{0, 12, 2, 13}));
    EXPECT_EQ(e.cell(7, 7), (rect<unsigned int>{11, 87, 2, 13}));

    // Re-initialising on another size recomputes the grid.
    std::vector<unsigned int> small(64);
    raster r8;
    r8.create(8, 8, 0, true, small.data());
    e.init(r8);
    EXPECT_EQ(e.cell(7, 7), (rect<unsigned int>{7, 7, 1, 1}));
}

TEST(ColorLayoutExtractor, RefusesBadRastersAndCalls)
{
    std::vector<unsigned int> pixels(8 * 8);
    struct Case {
        unsigned int w, h;
    } tooSmall[] = {{7, 8}, {8, 7}};
    for (const Case& c : tooSmall) {
        raster r;
        r.create(c.w, c.h, 0, true, pixels.data());
        extractor e;
        try {
            e.init(r);
            ADD_FAILURE() << c.w << "x" << c.h << " accepted";
        } catch (const imageError& err) {
            EXPECT_EQ(err.cause(), imageError::ImageBadSize);
        }
        EXPECT_FALSE(e.initialized());
    }

    extractor e;
    float out[18];
    raster none;
    try {
        e.init(none);
        ADD_FAILURE();
    } catch (const imageError& err) {
        EXPECT_EQ(err.cause(), imageError::ImageNotCreated);
    }
    // The failed init above must leave e uninitialised, or this call would not end with
    // InstanceNotInitialized.
    try {
        e.extractLumetraFeature(out);
        ADD_FAILURE();
    } catch (const imageError& err) {
        EXPECT_EQ(err.cause(), imageError::InstanceNotInitialized);
    }

    raster r;
    r.create(8, 8, 0, true, pixels.data());
    r.setColorSpace(raster::ARGB);
    e.init(r);
    try {
        e.extractLumetraFeature(nullptr);
        ADD_FAILURE();
    } catch (const imageError& err) {
        EXPECT_EQ(err.cause(), imageError::BadParameter);
    }
    // An undefined alpha mode would measure nothing: refused, not guessed.
    e.setAlphaMode(static_cast<extractor::alpha_mode>(3));
    EXPECT_THROW(e.extractLumetraFeature(out), imageError);

    // The generic class only measures transparent cells itself.
    colorLayoutExtractorV5<unsigned int, unsigned char, float> generic;
    // This init stands outside the try block, so the expected refusal can come only from the
    // extraction.
    generic.init(r);
    try {
        generic.extractRawData();
        ADD_FAILURE();
    } catch (const imageError& err) {
        EXPECT_EQ(err.cause(), imageError::IllegalBaseCall);
    }
}

TEST(ColorLayoutExtractor, CoefficientCountsAreClamped)
{
    extractor e;
    EXPECT_EQ(e.numYCoeffs(), 64u);
    EXPECT_EQ(e.setNumYCoeffs(0), 1u);
    EXPECT_EQ(e.setNumCbCrCoeffs(100), 64u);
    EXPECT_EQ(e.setNumYCoeffs(6), 6u);
    // Cb and Cr share one count, so it enters twice: 6 + 128 = 134.
    EXPECT_EQ(e.featureLength(), 6u + 2 * 64u);
}

TEST(Dct8x8, MatchesTheDefinition)
{
    std::uint32_t state = 12345;
    for (int block = 0; block < 20; ++block) {
        float in[64];
        for (float& p : in)
            p = float(nextRandom(state) % 4096) / 8.0f - 256.0f; // -256 .. 256
        if (block == 0)
            for (float& p : in)
                p = 300.0f; // only the DC coefficient
        float fast[64];
        double exact[64];
        dct8x8<float>::transform(in, fast);
        referenceDct(in, exact);
        // At 2400, the DC of block 0, neighbouring floats lie about 2.4e-4 apart, so the tolerance
        // leaves no room for even one step there.
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(fast[i], exact[i], 2e-4) << "block " << block << " coefficient " << i;
    }
    EXPECT_NEAR(dct8x8<float>::m_F4, std::cos(std::numbers::pi / 4) / 2, 1e-7);
}

TEST(ColorLayoutExtractor, WorkedExamplesOfUniformImages)
{
    // The planes are uniform, so each DC is 8 times the plane's value and is then scaled by
    // 0.00069: for red, 8 * 76.245 * 0.00069 = 0.4209. The 101x37 case has cells of unequal size,
    // which must not matter.
    struct Case {
        const char* what;
        unsigned int pixel, width, height;
        extractor::alpha_mode mode;
        float y, cr, cb; // out[0], out[1], out[2]
    } cases[] = {
        // Y = 128, DC = 8 * 128; chroma 0.
        {"grey 128", argb(255, 128, 128, 128), 8, 8, extractor::IGNORE_ALPHA, 1024 * 0.00069f, 0, 0},
        {"grey 128 on 101x37", argb(255, 128, 128, 128), 101, 37, extractor::IGNORE_ALPHA, 1024 * 0.00069f, 0, 0},
        // Y = 76.245; Cb = -215.15 and Cr = 637.5 clamped to length 220.
        {"pure red", argb(255, 255, 0, 0), 16, 12, extractor::IGNORE_ALPHA, 0.4209f, 1.1506f, -0.3883f},
        // SKIP_ALPHA with nothing opaque: Y = 220, chroma 0.
        {"wholly transparent", argb(0, 10, 200, 30), 12, 13, extractor::SKIP_ALPHA, 1760 * 0.00069f, 0, 0},
        // Alpha is ignored, and blending over black keeps an opaque image as it is.
        {"transparent red, alpha ignored", argb(0, 255, 0, 0), 8, 8, extractor::IGNORE_ALPHA, 0.4209f, 1.1506f, -0.3883f},
        {"opaque red over black", argb(255, 255, 0, 0), 8, 8, extractor::APPLY_ALPHA, 0.4209f, 1.1506f, -0.3883f},
        {"transparent over black", argb(0, 255, 0, 0), 8, 8, extractor::APPLY_ALPHA, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> out =
            layoutFeature(std::vector<unsigned int>(c.width * c.height, c.pixel), c.width, c.height, c.mode);
        EXPECT_NEAR(out[0], c.y, 1e-4f);
        EXPECT_NEAR(out[1], c.cr, 1e-4f);
        EXPECT_NEAR(out[2], c.cb, 1e-4f);
        expectOnlyDc(out);
    }

    // Over white a transparent image is white: Y = 255.
    const std::vector<float> white = layoutFeature(std::vector<unsigned int>(64, argb(0, 0, 0, 0)), 8, 8,
                                                   extractor::APPLY_ALPHA, {255, 255, 255});
    EXPECT_NEAR(white[0], 2040 * 0.00069f, 1e-4f);
}

TEST(ColorLayoutExtractor, RedChromaIsClampedToLength220)
{
    // Scaling both chroma values by 220 / 672.8 keeps their ratio: -215.15 becomes -70.35 and
    // 637.5 becomes 208.45. An 8 x 8 image has one pixel per cell, so each raw entry shows the
    // result for a single pixel.
    std::vector<unsigned int> pixels(64, argb(255, 255, 0, 0));
    raster r;
    r.create(8, 8, 0, true, pixels.data());
    r.setColorSpace(raster::ARGB);
    extractor e;
    e.init(r);
    e.extractRawData();
    for (unsigned int k = 0; k < 64; ++k) {
        EXPECT_NEAR(e.rawY()[k], 76.245f, 1e-3f);
        EXPECT_NEAR(e.rawCb()[k], -70.35f, 1e-2f);
        EXPECT_NEAR(e.rawCr()[k], 208.45f, 1e-2f);
        EXPECT_NEAR(std::hypot(e.rawCb()[k], e.rawCr()[k]), 220.0f, 1e-3f);
    }
    // The region of interest is restored after the cells were measured.
    EXPECT_EQ(r.roi(), (rect<unsigned int>{0, 0, 8, 8}));
}

TEST(ColorLayoutExtractor, TransparentCellsAreFilledFromTheirNeighbours)
{
    // 16x16, only the top-left 2x2 cell is opaque (green): every other cell is filled
    // from it, so all three planes are uniform and only the DC coefficients remain.
    std::vector<unsigned int> pixels(256, argb(0, 255, 255, 255));
    // The transparent pixels are white, so measuring any of them would raise Y above the 117.4 of
    // the green.
    for (unsigned int y = 0; y < 2; ++y)
        for (unsigned int x = 0; x < 2; ++x)
            pixels[y * 16 + x] = argb(255, 0, 200, 0);
    const std::vector<float> out = layoutFeature(pixels, 16, 16, extractor::SKIP_ALPHA);
    // The chroma pair (-331.3, -418.7) is 533.9 long and so shrinks by about 0.412 to (-136.5,
    // -172.5) before the DCT.
    const double cb = 5 * -0.331264 * 200, cr = 5 * -0.418688 * 200;
    const double clamp = 220 / std::hypot(cb, cr);
    EXPECT_NEAR(out[0], 8 * 0.587 * 200 * 0.00069, 1e-4);
    EXPECT_NEAR(out[1], 8 * cr * clamp * 0.00069, 1e-4);
    EXPECT_NEAR(out[2], 8 * cb * clamp * 0.00069, 1e-4);
    expectOnlyDc(out);

    // The same with the opaque cell in the opposite corner needs the backward pass.
    std::vector<unsigned int> last(256, argb(0, 0, 0, 0));
    // Alpha 1 instead of 255 must give the same feature: this mode drops pixels of alpha 0 and
    // does not weight the others.
    for (unsigned int y = 14; y < 16; ++y)
        for (unsigned int x = 14; x < 16; ++x)
            last[y * 16 + x] = argb(1, 0, 200, 0);
    const std::vector<float> outLast = layoutFeature(last, 16, 16, extractor::SKIP_ALPHA);
    for (unsigned int i = 0; i < 18; ++i)
        EXPECT_NEAR(outLast[i], out[i], 1e-6f) << i;
}
