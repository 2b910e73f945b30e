/*
 * Checks the 99-component feature vector that lumetra::image computes from a pixel buffer.
 * photoLike makes repeatable pictures, compute runs the library on them through an
 * imageDescriptor, and referenceVector works out the same numbers slowly for
 * expectMatchesReference to compare. Components 0 to 17 hold the colour layout, 18 to 23 the edge
 * shares and 24 to 98 the colour histogram. Other tests need no reference: they use pictures
 * simple enough to calculate by hand, repacked pixels, or descriptors that must be refused.
 */
#include "lmimage.h"
#include "lmimageimpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using lumetra::imageDescriptor;

namespace {

using vector99 = std::array<float, 99>;

// The parts are shifted without a mask, so they must be 0 to 255; a larger one would spill into
// its neighbour. argb(255, 1, 2, 3) gives 0xFF010203.
std::uint32_t argb(unsigned int a, unsigned int r, unsigned int g, unsigned int b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Repacks an ARGB pixel into one of the four layouts.
std::uint32_t inLayout(std::uint32_t p, std::int32_t layout)
{
    const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // PIXEL_ARGB comes back unchanged through the default. 0x80010203 becomes 0x01020380 as RGBA,
    // 0x03020180 as BGRA and 0x80030201 as ABGR.
    switch (layout) {
    case lumetra::PIXEL_RGBA: return (r << 24) | (g << 16) | (b << 8) | a;
    case lumetra::PIXEL_BGRA: return (b << 24) | (g << 16) | (r << 8) | a;
    case lumetra::PIXEL_ABGR: return (a << 24) | (b << 16) | (g << 8) | r;
    default: return p;
    }
}

std::uint32_t nextRandom(std::uint32_t& state)
{
    // A linear congruential step that relies on unsigned wrap-around. The low bits of such a
    // sequence repeat after few steps (the lowest just alternates), so callers get the upper 24.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Photograph-like content: smooth gradients, a dark and a saturated object with hard
// edges, noise, and (optionally) alpha that varies and is 0 in a whole region.
std::vector<std::uint32_t> photoLike(unsigned int w, unsigned int h, std::uint32_t seed, bool withAlpha)
{
    std::vector<std::uint32_t> pixels(std::size_t(w) * h);
    std::uint32_t state = seed;
    for (unsigned int y = 0; y < h; ++y) {
        for (unsigned int x = 0; x < w; ++x) {
            const double fx = double(x) / w, fy = double(y) / h;
            int r = int(40 + 180 * fy + 20 * std::sin(fx * 9));
            int g = int(90 + 100 * fx * fy);
            int b = int(200 - 150 * fy);
            if (std::hypot(fx - 0.3, fy - 0.6) < 0.2) { // a red ball
                r = 230;
                g = 30 + int(40 * fx);
                b = 20;
            }
            if (fx > 0.7 && fy > 0.1 && fy < 0.5) { // a dark block with stripes
                r = g = b = ((y / 2) % 2) ? 10 : 60;
            }
            // One draw per pixel gives noise from -15 to 15 for the three channels. It is drawn
            // whether or not alpha is wanted, so a seed gives the same colours either way.
            const int noise = int(nextRandom(state) % 31) - 15;
            // The stripes at 10 can drop to -5 here, and a negative value would overwrite the
            // other bytes in argb.
            r = std::clamp(r + noise, 0, 255);
            g = std::clamp(g + noise / 2, 0, 255);
            b = std::clamp(b - noise, 0, 255);
            unsigned int a = 255;
            // For 101x77 pixels the transparent corner covers x up to 25 and y up to 30. Under
            // SKIP_ALPHA that empties six cells of the 8x8 layout grid: rows 0 to 2 of columns 0
            // and 1.
            if (withAlpha)
                a = fx < 0.25 && fy < 0.4 ? 0 : (x * 7 + y * 3) % 256;
            pixels[std::size_t(y) * w + x] = argb(a, unsigned(r), unsigned(g), unsigned(b));
        }
    }
    return pixels;
}

// ok is the return value of the call, valid the record's own flag afterwards, and v the
// components, copied whether or not the call succeeded.
struct computed {
    bool ok;
    vector99 v;
    bool valid;
};

// pixels must hold at least w * h entries, because the descriptor carries a bare pointer and no
// length.
computed compute(const std::vector<std::uint32_t>& pixels, unsigned int w, unsigned int h,
                 std::int32_t layout = lumetra::PIXEL_ARGB, std::uint32_t alphaMode = lumetra::IGNORE_ALPHA,
                 rgb<unsigned char> bg = {})
{
    lumetra::controllerImage record;
    imageDescriptor d;
    d.pImage = &record;
    d.pixelLayout = layout;
    d.width = w;
    d.height = h;
    d.pPixels = pixels.data();
    d.alphaMode = alphaMode;
    d.bgColor = bg;
    computed c;
    c.ok = lumetra::image::calculateFeatureData(d);
    std::copy_n(record.featureData(), 99, c.v.begin());
    c.valid = record.featureDataValid();
    return c;
}

// ---------------------------------------------------------------------------------
// A slow implementation that follows the definition of the vector step by step, in
// the precision it names, without tables or shortcuts.

struct channels {
    // Signed, because differences such as c.r - c.g can be negative.
    int a, r, g, b;
};

channels channelsOf(std::uint32_t p)
{
    return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

// Splits n pixels into eight segments whose lengths differ by at most one. A remainder up to 4
// lengthens segments 1, 3, 5, 7 in that order; a larger one starts with q + 1 everywhere and
// shortens them instead. For n = 37, q is 4 and r is 5: eight times 5 is 40, so three segments
// lose one, giving 5 4 5 4 5 4 5 5. From n = 8 on no segment is empty.
void referencePartition(unsigned int n, unsigned int* start, unsigned int* length)
{
    const unsigned int q = n / 8, r = n % 8;
    for (unsigned int i = 0; i < 8; ++i)
        length[i] = r <= 4 ? q : q + 1;
    const unsigned int odd[4] = {1, 3, 5, 7};
    const unsigned int changed = r <= 4 ? r : 8 - r;
    for (unsigned int k = 0; k < changed; ++k)
        length[odd[k]] += r <= 4 ? 1 : -1;
    start[0] = 0;
    for (unsigned int i = 1; i < 8; ++i)
        start[i] = start[i - 1] + length[i - 1];
}

// Shortens the chroma vector to length 220 and keeps its direction: (300, 400) has length 500 and
// becomes (132, 176).
void referenceClamp(float& cb, float& cr)
{
    const float len = std::sqrt(cb * cb + cr * cr);
    if (len > 220.0f) {
        cb *= 220.0f / len;
        cr *= 220.0f / len;
    }
}

// Reduces the picture to 8x8 mean colours, converts them to Y, Cb and Cr, fills cells without a
// usable pixel, and writes six DCT coefficients of each plane to out[0] to out[17].
void referenceLayout(const std::vector<std::uint32_t>& px, unsigned int w, unsigned int h,
                     std::uint32_t mode, rgb<unsigned char> bg, float* out)
{
    unsigned int xs[8], ws[8], ys[8], hs[8];
    referencePartition(w, xs, ws);
    referencePartition(h, ys, hs);
    float Y[64], Cb[64], Cr[64];
    bool present[64];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            float sr = 0, sg = 0, sb = 0;
            unsigned int count = 0;
            for (unsigned int y = ys[i]; y < ys[i] + hs[i]; ++y) {
                for (unsigned int x = xs[j]; x < xs[j] + ws[j]; ++x) {
                    const channels c = channelsOf(px[y * w + x]);
                    // A fully transparent pixel is left out of both sum and count; a partly
                    // transparent one counts in full.
                    if (mode == lumetra::SKIP_ALPHA && c.a == 0)
                        continue;
                    if (mode == lumetra::APPLY_ALPHA) {
                        // t is the share of the background, with 0.003921569 as 1/255: alpha 255
                        // gives 0 and the plain pixel, alpha 51 gives 0.8.
                        const float t = float(255 - c.a) * 0.003921569f;
                        sr += float(c.r) * (1.0f - t) + float(bg.red) * t;
                        sg += float(c.g) * (1.0f - t) + float(bg.green) * t;
                        sb += float(c.b) * (1.0f - t) + float(bg.blue) * t;
                    } else {
                        sr += float(c.r);
                        sg += float(c.g);
                        sb += float(c.b);
                    }
                    ++count;
                }
            }
            const int k = i * 8 + j;
            present[k] = count > 0;
            if (!present[k])
                continue;
            const float inv = 1.0f / float(count);
            // The mean is cut to a whole number before the conversion, so 99.9 enters as 99.
            const int R = int(sr * inv), G = int(sg * inv), B = int(sb * inv);
            // Both branches use the same weights but round differently: here the sum is formed in
            // double and rounded at the cast, below it is formed in float.
            if (mode == lumetra::SKIP_ALPHA) {
                Y[k] = float(0.587 * G + 0.114 * B + 0.299 * R);
                Cb[k] = float(-0.331264 * G + 0.5 * B - 0.168736 * R) * 5.0f;
                Cr[k] = float(-0.418688 * G - 0.081312 * B + 0.5 * R) * 5.0f;
            } else {
                Y[k] = (float(G) * 0.587f + float(B) * 0.114f) + float(R) * 0.299f;
                Cb[k] = 5.0f * ((float(G) * -0.331264f + float(B) * 0.5f) + float(R) * -0.168736f);
                Cr[k] = 5.0f * ((float(G) * -0.418688f + float(B) * -0.081312f) + float(R) * 0.5f);
            }
            referenceClamp(Cb[k], Cr[k]);
        }
    }
    // Counted before the filling, which it switches on or off. With no cell present the planes are
    // uniform, and out[0] = 8 * 220 * 0.00069 = 1.2144 is the one component that matters.
    const int numPresent = int(std::count(present, present + 64, true));
    if (numPresent == 0) {
        std::fill_n(Y, 64, 220.0f);
        std::fill_n(Cb, 64, 0.0f);
        std::fill_n(Cr, 64, 0.0f);
    }
    // Empty cells take the mean of their present neighbours, first in reading order and then
    // backwards, and count as present at once. With cells 0, 1, 8, 9, 16 and 17 empty, cell 0
    // finds no neighbour on the first pass, cell 1 is filled from 2 and 10, and cell 0 gets its
    // mean on the way back. One present cell is enough for two passes to reach the whole grid.
    for (int pass = 0; pass < 2 && numPresent > 0; ++pass) {
        for (int n = 0; n < 64; ++n) {
            const int k = pass == 0 ? n : 63 - n;
            if (present[k])
                continue;
            float sy = 0, sb = 0, sr = 0;
            int count = 0;
            for (int i = k / 8 - 1; i <= k / 8 + 1; ++i)
                for (int j = k % 8 - 1; j <= k % 8 + 1; ++j)
                    if (i >= 0 && i < 8 && j >= 0 && j < 8 && present[i * 8 + j]) {
                        sy += Y[i * 8 + j];
                        sb += Cb[i * 8 + j];
                        sr += Cr[i * 8 + j];
                        ++count;
                    }
            if (count > 0) {
                Y[k] = sy / float(count);
                Cb[k] = sb / float(count);
                Cr[k] = sr / float(count);
                present[k] = true;
            }
        }
    }
    // Positions in the 8x8 grid as row * 8 + column: 16 is row 2, column 0.
    const int zigzag[6] = {0, 1, 8, 16, 9, 2};
    // Cr comes before Cb, so out[3 * k + 1] belongs to Cr and out[3 * k + 2] to Cb.
    const float* planes[3] = {Y, Cr, Cb};
    for (int k = 0; k < 6; ++k) {
        const int u = zigzag[k] / 8, v = zigzag[k] % 8;
        for (int p = 0; p < 3; ++p) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += planes[p][y * 8 + x] * std::cos((2 * y + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * x + 1) * v * std::numbers::pi / 16);
            const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
            out[3 * k + p] = float(0.25 * cu * cv * sum) * 0.00069f;
        }
    }
}

// The two weights add up to 1. In the outer half of the first or last bin, own and other name the
// same bin, which then receives both.
struct binShare {
    int own, other;
    float wOwn, wOther;
};

// Interpolates between bin centres, which lie at bin + 0.5. t = 1.174 is below the centre of bin
// 1, so bin 1 gets 0.674 and bin 0 gets 0.326. t must be at least 0 and below last + 1, or own
// leaves the histogram.
binShare referenceAxis(float t, int last)
{
    const int bin = int(t);
    const float f = t - float(bin);
    if (f >= 0.5f)
        return {bin, std::min(bin + 1, last), 1.5f - f, f - 0.5f};
    return {bin, std::max(bin - 1, 0), f + 0.5f, 0.5f - f};
}

binShare referenceChroma(float coordinate)
{
    // Five bins of 52 units span 0 to 260. The caller's values lie within 120 of 130, so between
    // 10 and 250; for larger ones the cap at 259 / 52 keeps the index at 4.
    if (coordinate >= 260.0f)
        return referenceAxis(4.0f + 0.98076963f, 4);
    return referenceAxis(std::max(coordinate, 0.0f) * 0.01923077f, 4);
}

// Takes the histogram from single inner pixels and the edges from 2x2 blocks of them, without
// looking at alpha. Both sides must be at least 3, since a side of 2 has no inner pixels and makes
// area 0.
void referenceEdgesAndHistogram(const std::vector<std::uint32_t>& px, unsigned int w, unsigned int h,
                                float* out)
{
    // Cut to whole pixels: a side of 10 gives a border of 2 and inner columns 2 to 7.
    const int bx = int(0.1 * w + 1.0), by = int(0.1 * h + 1.0);
    const int area = (int(w) - 2 * bx) * (int(h) - 2 * by);
    std::vector<float> plane(std::size_t(w) * h, 0.0f);
    float hist[3][5][5] = {};
    for (int y = by; y <= int(h) - by - 1; ++y) {
        for (int x = bx; x <= int(w) - bx - 1; ++x) {
            const channels c = channelsOf(px[y * w + x]);
            // L runs from 1 for black to 256 for white, so L / 86 stays below 2.98 and in bins 0
            // to 2.
            const float L = float(c.b + c.r + 2 * c.g) * 0.25f + 1.0f;
            plane[y * w + x] = L;
            float a = float(c.r + c.g - 2 * c.b) * 0.8f;
            float b = float(c.r - c.g) * 1.6f;
            if (a * a + b * b > 14400.0f) {
                const double k = 120.0 / std::sqrt(double(a * a + b * b));
                a = float(a * k);
                b = float(b * k);
            }
            const binShare sl = referenceAxis(L * 0.011627907f, 2);
            const binShare sa = referenceChroma(a + 130.0f);
            const binShare sb = referenceChroma(b + 130.0f);
            // A pixel spreads a weight of 1 over up to eight bins. Float sums depend on the order
            // of addition, so reordering these loops or the pixel loops can change the last bits
            // and break the exact comparison.
            const int li[2] = {sl.own, sl.other}, ai[2] = {sa.own, sa.other}, bi[2] = {sb.own, sb.other};
            const float lw[2] = {sl.wOwn, sl.wOther}, aw[2] = {sa.wOwn, sa.wOther}, bw[2] = {sb.wOwn, sb.wOther};
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    for (int k = 0; k < 2; ++k)
                        hist[li[i]][ai[j]][bi[k]] += lw[i] * aw[j] * bw[k];
        }
    }
    for (int l = 0; l < 3; ++l)
        for (int a = 0; a < 5; ++a)
            for (int b = 0; b < 5; ++b)
                out[24 + 25 * l + 5 * a + b] = hist[l][a][b];

    for (int i = 18; i < 24; ++i)
        out[i] = 0;
    // Blocks do not overlap and must lie wholly in the inner area, where plane was filled. An odd
    // inner side leaves out its last row or column: 7 pixels give 3 blocks.
    for (int y = by; y + 1 <= int(h) - by - 1; y += 2) {
        for (int x = bx; x + 1 <= int(w) - bx - 1; x += 2) {
            const float p00 = plane[y * w + x], p01 = plane[y * w + x + 1];
            const float p10 = plane[(y + 1) * w + x], p11 = plane[(y + 1) * w + x + 1];
            const float n = std::pow(2.0f * (p00 - p01 - p10 + p11), 2.0f);
            const float hz = std::pow(p00 + p01 - p10 - p11, 2.0f);
            const float v = std::pow(p00 + p10 - p01 - p11, 2.0f);
            const float d45 = std::pow(1.414f * (p00 - p11), 2.0f);
            const float d135 = std::pow(1.414f * (p01 - p10), 2.0f);
            const float m = std::max({n, hz, v, d45, d135});
            // A block without contrast counts nowhere; one with a maximum below 280 counts as weak
            // in component 18.
            if (m == 0)
                continue;
            if (m < 280.0f) {
                out[18] += 1;
                continue;
            }
            // The thresholds are tested independently, so a block may count twice. Grey levels
            // 200, 40, 40, 0 give n = 57600 and d45 = 79976, a ratio of 0.72, and raise both 19
            // and 22.
            const float inv = 1.0f / m;
            out[19] += n * inv > 0.68f ? 1 : 0;
            out[20] += hz * inv > 0.98f ? 1 : 0;
            out[21] += v * inv > 0.98f ? 1 : 0;
            out[22] += d45 * inv > 0.98f ? 1 : 0;
            out[23] += d135 * inv > 0.98f ? 1 : 0;
        }
    }
    for (int i = 18; i < 24; ++i)
        out[i] *= 10.0f;
    // Edge counts too are divided by the number of inner pixels, not of blocks. The power then
    // lifts small shares: 0.01 becomes 0.158.
    const float s = 1.0f / float(area);
    for (int i = 18; i < 99; ++i)
        out[i] = float(std::pow(double(out[i] * s), 0.4000000059604645));
}

vector99 referenceVector(const std::vector<std::uint32_t>& px, unsigned int w, unsigned int h,
                         std::uint32_t mode = lumetra::IGNORE_ALPHA, rgb<unsigned char> bg = {})
{
    // The two calls write separate ranges, 0 to 17 and 18 to 98. Alpha mode and background affect
    // the first alone.
    vector99 v{};
    referenceLayout(px, w, h, mode, bg, v.data());
    referenceEdgesAndHistogram(px, w, h, v.data());
    return v;
}

void expectMatchesReference(const vector99& actual, const vector99& expected)
{
    for (int i = 0; i < 99; ++i) {
        // Relative to the expected value, with a floor: an expected 0 still allows 1e-6.
        const double tolerance = 1e-4 * std::max(std::fabs(expected[i]), 1e-2f);
        // The edge and histogram components are the same single-precision sums in the
        // same order, so they agree to the bit; only the DCT is factorised differently.
        if (i < 18)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
        else
            EXPECT_EQ(actual[i], expected[i]) << "component " << i;
    }
}

} // namespace

TEST(FeatureVector, MatchesTheStepByStepDefinition)
{
    // The sizes vary the remainder by 8 that referencePartition handles: 128 and 96 leave 0, 500
    // leaves 4, 37 and 29 leave 5, 375 leaves 7. 8x8 is the smallest size, with one pixel per
    // cell.
    struct Case {
        unsigned int w, h;
        std::uint32_t seed;
        std::uint32_t mode;
        rgb<unsigned char> bg;
    } cases[] = {
        {128, 96, 1, lumetra::IGNORE_ALPHA, {}},
        {96, 128, 2, lumetra::IGNORE_ALPHA, {}},
        {37, 29, 3, lumetra::IGNORE_ALPHA, {}},
        {8, 8, 4, lumetra::IGNORE_ALPHA, {}},
        {500, 375, 5, lumetra::IGNORE_ALPHA, {}},
        {1600, 1200, 12, lumetra::IGNORE_ALPHA, {}}, // float sums that round
        {101, 77, 6, lumetra::SKIP_ALPHA, {}},
        {128, 85, 7, lumetra::APPLY_ALPHA, {30, 200, 120}},
        {64, 48, 8, lumetra::APPLY_ALPHA, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " alpha mode " << c.mode);
        const std::vector<std::uint32_t> px = photoLike(c.w, c.h, c.seed, c.mode != lumetra::IGNORE_ALPHA);
        const computed got = compute(px, c.w, c.h, lumetra::PIXEL_ARGB, c.mode, c.bg);
        ASSERT_TRUE(got.ok);
        EXPECT_TRUE(got.valid);
        expectMatchesReference(got.v, referenceVector(px, c.w, c.h, c.mode, c.bg));
    }
}

TEST(FeatureVector, AllFourPixelLayoutsGiveTheSameVector)
{
    // Varying alpha is blended over white, so a wrong byte taken for alpha or two swapped colours
    // would change the vector. Unpacked channels are equal in all layouts, hence the exact
    // comparison.
    const std::vector<std::uint32_t> px = photoLike(60, 45, 11, true);
    const computed argbResult = compute(px, 60, 45, lumetra::PIXEL_ARGB, lumetra::APPLY_ALPHA, {255, 255, 255});
    ASSERT_TRUE(argbResult.ok);
    for (std::int32_t layout : {lumetra::PIXEL_RGBA, lumetra::PIXEL_BGRA, lumetra::PIXEL_ABGR}) {
        std::vector<std::uint32_t> repacked(px.size());
        std::transform(px.begin(), px.end(), repacked.begin(),
                       [layout](std::uint32_t p) { return inLayout(p, layout); });
        const computed other = compute(repacked, 60, 45, layout, lumetra::APPLY_ALPHA, {255, 255, 255});
        ASSERT_TRUE(other.ok) << layout;
        EXPECT_EQ(other.v, argbResult.v) << "layout " << layout;
    }
}

TEST(FeatureVector, BadDescriptorsAreRefused)
{
    const std::vector<std::uint32_t> px(16 * 16, argb(255, 1, 2, 3));
    const vector99 marker = [] {
        vector99 v;
        v.fill(0.5f);
        return v;
    }();
    struct Case {
        const char* what;
        bool noRecord, noPixels;
        unsigned int w, h;
        std::int32_t layout;
        std::uint32_t alpha;
        bool stillValid; // refused before anything is touched
    } cases[] = {
        {"no record", true, false, 16, 16, lumetra::PIXEL_ARGB, 0, true},
        {"no pixels", false, true, 16, 16, lumetra::PIXEL_ARGB, 0, true},
        {"width 7", false, false, 7, 16, lumetra::PIXEL_ARGB, 0, true},
        {"height 7", false, false, 16, 7, lumetra::PIXEL_ARGB, 0, true},
        {"layout 0", false, false, 16, 16, 0, 0, false},
        {"layout 5", false, false, 16, 16, 5, 0, false},
        {"alpha mode 3", false, false, 16, 16, lumetra::PIXEL_ARGB, 3, false},
        {"too big for the raster", false, false, 16385, 8, lumetra::PIXEL_ARGB, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lumetra::image record;
        vector99 data = marker;
        // Gives the record known data and a set valid flag, so that a refusal which left it alone
        // can be told from one that came after the flag was cleared.
        ASSERT_TRUE(record.setFeatureData(2, data.data()));
        imageDescriptor d;
        d.pImage = c.noRecord ? nullptr : &record;
        d.pPixels = c.noPixels ? nullptr : px.data();
        d.width = c.w;
        d.height = c.h;
        d.pixelLayout = c.layout;
        d.alphaMode = c.alpha;
        // 16385x8 would read past the pixels if the raster accepted it; it must not.
        EXPECT_FALSE(lumetra::image::calculateFeatureData(d));
        EXPECT_EQ(record.featureDataValid(), c.stillValid);
        if (c.stillValid)
            EXPECT_TRUE(std::equal(marker.begin(), marker.end(), record.featureData()));
    }
}

TEST(FeatureVector, WorkedExamplesOfTheHistogram)
{
    // A pure red image: L = 64.75 (bin 0, fraction 0.753), a = 204 and b = 408 scaled to
    // radius 120 give 183.67 (bin 3, 0.532) and 237.33 (bin 4, 0.564; its neighbour is
    // bin 4 itself). Weight goes to l 0/1 x a 3/4 x b 4 only.
    const computed red = compute(std::vector<std::uint32_t>(20 * 20, argb(255, 255, 0, 0)), 20, 20);
    ASSERT_TRUE(red.ok);
    const double scale = 120 / std::hypot(204.0, 408.0);
    const double fl = 64.75 / 86 - 0, fa = (204 * scale + 130) / 52 - 3;
    EXPECT_NEAR(fa, 0.532, 1e-3);
    // Own bin first, neighbour second: about 0.747 and 0.253 for lightness, 0.968 and 0.032 for a.
    // The b share is 1, as both its parts land in bin 4.
    const double wl[2] = {1.5 - fl, fl - 0.5}, wa[2] = {1.5 - fa, fa - 0.5};
    for (int l = 0; l < 3; ++l) {
        for (int a = 0; a < 5; ++a) {
            for (int b = 0; b < 5; ++b) {
                const bool hit = l < 2 && a >= 3 && b == 4;
                const double expected = hit ? std::pow(wl[l] * wa[a - 3], 0.4) : 0.0;
                EXPECT_NEAR(red.v[24 + 25 * l + 5 * a + b], expected, 1e-5) << l << " " << a << " " << b;
            }
        }
    }

    // Grey: all chroma weight in bin (2, 2); L = 101 is bin 1, fraction 0.174.
    const computed grey = compute(std::vector<std::uint32_t>(30 * 20, argb(255, 100, 100, 100)), 30, 20);
    ASSERT_TRUE(grey.ok);
    // Bin 1 takes 0.674 and bin 0 takes 0.326. Neutral colour sits at 130 / 52 = 2.5, the centre
    // of chroma bin 2, so nothing spills over. The 12 below is 5 * 2 + 2.
    const double fg = 101.0 / 86 - 1;
    for (int i = 18; i < 99; ++i) {
        double expected = 0;
        if (i == 24 + 12)
            expected = std::pow(0.5 - fg, 0.4);
        if (i == 24 + 25 + 12)
            expected = std::pow(fg + 0.5, 0.4);
        EXPECT_NEAR(grey.v[i], expected, 1e-5) << "component " << i;
    }

    // Black inner pixels (whatever the border holds): everything in component 36.
    std::vector<std::uint32_t> framed(10 * 10, argb(255, 250, 20, 20));
    // Rows and columns 2 to 7 are the inner area of a 10x10 picture. Black has L = 1, in the lower
    // half of bin 0, so both shares stay there and 36 pixels over an area of 36 give 1.
    for (unsigned int y = 2; y < 8; ++y)
        for (unsigned int x = 2; x < 8; ++x)
            framed[y * 10 + x] = argb(255, 0, 0, 0);
    const computed black = compute(framed, 10, 10);
    ASSERT_TRUE(black.ok);
    for (int i = 18; i < 99; ++i)
        EXPECT_EQ(black.v[i], i == 36 ? 1.0f : 0.0f) << "component " << i;
}

TEST(FeatureVector, HistogramWeightsSumToOne)
{
    const computed c = compute(photoLike(77, 51, 9, false), 77, 51);
    ASSERT_TRUE(c.ok);
    // Each inner pixel hands out a total weight of 1 and the sums are divided by the pixel count.
    // 2.5 is 1 / 0.4.
    double sum = 0;
    for (int i = 24; i < 99; ++i)
        sum += std::pow(double(c.v[i]), 2.5); // undo the final power
    EXPECT_NEAR(sum, 1.0, 1e-5);
}

TEST(FeatureVector, EdgeBlocksAreClassifiedByTheirStrongestResponse)
{
    // The pattern fills the inner region, starting at its top-left corner; every
    // 2x2 block at an even offset sees the same four values.
    struct Case {
        // The weak case peaks at n = 16, under 280. The horizontal edge gives hz = 160000 against
        // 79976 for both diagonals, so one component passes its threshold.
        const char* what;
        int p00, p01, p10, p11; // grey levels
        int component;          // -1: no block counts anywhere
    } cases[] = {
        {"flat", 80, 80, 80, 80, -1},
        {"weak", 80, 82, 80, 80, 18},
        {"checkerboard", 200, 0, 0, 200, 19},
        {"horizontal edge", 200, 200, 0, 0, 20},
        {"vertical edge", 200, 0, 200, 0, 21},
        {"45 degrees", 200, 100, 100, 0, 22},
        {"135 degrees", 100, 200, 0, 100, 23},
    };
    // The inner sides follow from the border int(0.1 * n + 1), which is 1 for 8 and 9 and 3 for
    // 21.
    struct Size {
        unsigned int n, inner, blocks; // side, inner side, blocks per side
    } sizes[] = {{8, 6, 3}, {9, 7, 3}, {21, 15, 7}};
    for (const Size& s : sizes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " on " << s.n << "x" << s.n);
            const unsigned int border = (s.n - s.inner) / 2;
            std::vector<std::uint32_t> px(s.n * s.n);
            for (unsigned int y = 0; y < s.n; ++y) {
                for (unsigned int x = 0; x < s.n; ++x) {
                    // x - border wraps around for pixels left of the inner area, but 2^32 is even,
                    // so the parity holds there too.
                    const bool right = (x - border) % 2, bottom = (y - border) % 2;
                    const int grey = bottom ? (right ? c.p11 : c.p10) : (right ? c.p01 : c.p00);
                    px[y * s.n + x] = argb(255, unsigned(grey), unsigned(grey), unsigned(grey));
                }
            }
            const computed got = compute(px, s.n, s.n);
            ASSERT_TRUE(got.ok);
            // For the 8x8 picture this is 10 * 9 / 36 = 2.5, which the power turns into 1.443.
            const double share = 10.0 * s.blocks * s.blocks / (s.inner * s.inner);
            for (int i = 18; i < 24; ++i)
                EXPECT_NEAR(got.v[i], i == c.component ? std::pow(share, 0.4) : 0.0, 1e-5) << "component " << i;
        }
    }
}

TEST(FeatureVector, EdgeAndHistogramPassAloneLeavesTheValidBit)
{
    // A border of 1 leaves one inner pixel and no 2x2 block, so the whole weight of its black goes
    // to component 36.
    const std::vector<std::uint32_t> px(3 * 3, argb(255, 0, 0, 0));
    lumetra::image record;
    imageDescriptor d;
    d.pImage = &record;
    d.pPixels = px.data();
    d.width = 3;
    d.height = 3;
    // 3x3 is too small for the whole vector but enough for this pass.
    EXPECT_FALSE(lumetra::image::calculateFeatureData(d));
    EXPECT_TRUE(lumetra::imageImpl::getEdgeAndColorHistogramm(d));
    EXPECT_FALSE(record.featureDataValid());
    EXPECT_EQ(record.featureData()[36], 1.0f);
    // Width 2 loses one column on either side and has no inner pixel left.
    d.width = 2;
    EXPECT_FALSE(lumetra::imageImpl::getEdgeAndColorHistogramm(d));
    d.width = 3;
    d.pixelLayout = 9;
    EXPECT_FALSE(lumetra::imageImpl::getEdgeAndColorHistogramm(d));
}
