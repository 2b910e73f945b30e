#include "copydescriptor.h"
#include "copygroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using lumetra::copyDescriptor;
using lumetra::copyGroups;

// An ARGB picture: row-major words, no padding.
struct picture {
    unsigned int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t& at(unsigned int x, unsigned int y) { return px[std::size_t(y) * w + x]; }
    std::uint32_t at(unsigned int x, unsigned int y) const { return px[std::size_t(y) * w + x]; }
};

picture blank(unsigned int w, unsigned int h, std::uint32_t fill = 0xff000000u)
{
    return {w, h, std::vector<std::uint32_t>(std::size_t(w) * h, fill)};
}

std::uint32_t argb(int r, int g, int b)
{
    auto c = [](int v) { return std::uint32_t(std::clamp(v, 0, 255)); };
    return 0xff000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// A photograph-like scene: coloured blobs of many sizes on a gradient, fixed seed. The
// scene is defined in continuous coordinates, so that a moved or scaled view of the
// same scene (a burst shot) can be rendered too.
struct scene {
    struct blob {
        double x, y, r, cr, cg, cb;
    };
    std::vector<blob> blobs;
    explicit scene(unsigned int seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < 40; ++i)
            blobs.push_back({u(random), u(random), 0.02 + 0.15 * u(random), 255 * u(random), 255 * u(random),
                             255 * u(random)});
    }
    // The view of the scene through the box (left, top, width, height) in scene units.
    picture render(unsigned int w, unsigned int h, double left = 0, double top = 0, double bw = 1, double bh = 0.75) const
    {
        picture p = blank(w, h);
        for (unsigned int y = 0; y < h; ++y)
            for (unsigned int x = 0; x < w; ++x) {
                const double sx = left + (x + 0.5) / w * bw, sy = top + (y + 0.5) / h * bh;
                double r = 60 + 80 * sx, g = 70 + 60 * sy, b = 90;
                for (const blob& o : blobs) {
                    const double d2 = ((sx - o.x) * (sx - o.x) + (sy - o.y) * (sy - o.y)) / (o.r * o.r);
                    const double a = std::exp(-d2);
                    r += a * (o.cr - r);
                    g += a * (o.cg - g);
                    b += a * (o.cb - b);
                }
                p.at(x, y) = argb(int(r), int(g), int(b));
            }
        return p;
    }
};

picture mapPixels(const picture& p, const std::function<std::uint32_t(std::uint32_t)>& f)
{
    picture out = p;
    for (std::uint32_t& v : out.px)
        v = f(v);
    return out;
}

int red(std::uint32_t v) { return int(v >> 16 & 0xff); }
int green(std::uint32_t v) { return int(v >> 8 & 0xff); }
int blue(std::uint32_t v) { return int(v & 0xff); }

picture mirrored(const picture& p)
{
    picture out = blank(p.w, p.h);
    for (unsigned int y = 0; y < p.h; ++y)
        for (unsigned int x = 0; x < p.w; ++x)
            out.at(p.w - 1 - x, y) = p.at(x, y);
    return out;
}

picture turned(const picture& p) // 90 degrees clockwise
{
    picture out = blank(p.h, p.w);
    for (unsigned int y = 0; y < p.h; ++y)
        for (unsigned int x = 0; x < p.w; ++x)
            out.at(p.h - 1 - y, x) = p.at(x, y);
    return out;
}

picture halved(const picture& p)
{
    picture out = blank(p.w / 2, p.h / 2);
    for (unsigned int y = 0; y < out.h; ++y)
        for (unsigned int x = 0; x < out.w; ++x) {
            int r = 0, g = 0, b = 0;
            for (unsigned int k = 0; k < 4; ++k) {
                const std::uint32_t v = p.at(2 * x + k % 2, 2 * y + k / 2);
                r += red(v);
                g += green(v);
                b += blue(v);
            }
            out.at(x, y) = argb((r + 2) / 4, (g + 2) / 4, (b + 2) / 4);
        }
    return out;
}

picture croppedCentre(const picture& p, double side)
{
    const unsigned int w = unsigned(std::lround(p.w * side)), h = unsigned(std::lround(p.h * side));
    picture out = blank(w, h);
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x)
            out.at(x, y) = p.at((p.w - w) / 2 + x, (p.h - h) / 2 + y);
    return out;
}

picture framed(const picture& p, unsigned int border)
{
    picture out = blank(p.w + 2 * border, p.h + 2 * border, argb(255, 255, 255));
    for (unsigned int y = 0; y < p.h; ++y)
        for (unsigned int x = 0; x < p.w; ++x)
            out.at(x + border, y + border) = p.at(x, y);
    return out;
}

copyDescriptor describe(const picture& p, std::int32_t layout = lumetra::PIXEL_ARGB)
{
    lumetra::imageDescriptor d;
    d.width = p.w;
    d.height = p.h;
    d.pPixels = p.px.data();
    d.pixelLayout = layout;
    copyDescriptor c;
    c.compute(d);
    return c;
}

const scene g_Scene(7);
const picture g_Original = g_Scene.render(128, 96);

} // namespace

// Each edit of the descriptor's list stays below the default threshold.
TEST(copyDescriptor, copiesStayClose)
{
    const copyDescriptor original = describe(g_Original);
    ASSERT_TRUE(original.valid());
    const struct {
        const char* edit;
        picture copy;
    } cases[] = {
        {"itself", g_Original},
        {"rendered at twice the size", g_Scene.render(256, 192)},
        {"halved", halved(g_Original)},
        {"mirrored", mirrored(g_Original)},
        {"turned 90", turned(g_Original)},
        {"turned 180", turned(turned(g_Original))},
        {"turned 270 and mirrored", mirrored(turned(turned(turned(g_Original))))},
        {"grey", mapPixels(g_Original, [](std::uint32_t v) {
             const int l = (77 * red(v) + 150 * green(v) + 29 * blue(v)) >> 8;
             return argb(l, l, l);
         })},
        {"brighter, less contrast", mapPixels(g_Original, [](std::uint32_t v) {
             return argb(40 + red(v) * 3 / 4, 40 + green(v) * 3 / 4, 40 + blue(v) * 3 / 4);
         })},
        {"centred crop to 60 % of the area", croppedCentre(g_Original, 0.7746)},
        {"centred crop, turned", turned(croppedCentre(g_Original, 0.8944))},
        {"white frame", framed(g_Original, 6)},
        {"framed crop", framed(croppedCentre(g_Original, 0.8944), 5)},
    };
    for (const auto& c : cases) {
        const float d = copyDescriptor::distance(original, describe(c.copy));
        EXPECT_LT(d, copyGroups::m_fDefaultThreshold) << c.edit;
        // The distance is symmetric in its arguments.
        EXPECT_FLOAT_EQ(d, copyDescriptor::distance(describe(c.copy), original)) << c.edit;
    }
}

// Another shot of the same scene with the frame moved a little, and other scenes,
// are no copies.
TEST(copyDescriptor, otherShotsStayApart)
{
    const copyDescriptor original = describe(g_Original);
    const struct {
        const char* what;
        picture other;
    } cases[] = {
        {"frame moved 4 % right", g_Scene.render(128, 96, 0.04, 0.0)},
        {"frame moved 3 % down and 3 % left", g_Scene.render(128, 96, -0.03, 0.0225)},
        {"frame 6 % wider, off centre", g_Scene.render(128, 96, -0.02, -0.015, 1.06, 0.795)},
        {"another scene", scene(8).render(128, 96)},
        {"another scene, mirrored", mirrored(scene(9).render(128, 96))},
    };
    for (const auto& c : cases)
        EXPECT_GT(copyDescriptor::distance(original, describe(c.other)), copyGroups::m_fDefaultThreshold) << c.what;
    EXPECT_GT(copyDescriptor::distance(original, describe(scene(8).render(128, 96))), 0.3f);
}

// The flips and turns act on the bits alone: each is undone by its inverse, and a
// mirrored picture's hash is the mirrored hash of the picture (up to the rare sign
// of a coefficient near zero).
TEST(copyDescriptor, transformsOfTheBits)
{
    const copyDescriptor d = describe(g_Original);
    for (unsigned int t = 0; t < copyDescriptor::m_uTransforms; ++t) {
        const copyDescriptor::hash& h = d.window(0);
        const unsigned int inverse = (t & 4u) ? (4u | (t & 1u) << 1 | (t & 2u) >> 1) : t;
        EXPECT_EQ(copyDescriptor::transformed(copyDescriptor::transformed(h, t), inverse), h) << t;
        if (t != 0) {
            EXPECT_NE(copyDescriptor::transformed(h, t), h) << t;
        }
    }
    const copyDescriptor m = describe(mirrored(g_Original));
    unsigned int differing = 0;
    const copyDescriptor::hash expected = copyDescriptor::transformed(d.window(0), 1);
    for (unsigned int i = 0; i < copyDescriptor::m_uWords; ++i)
        differing += unsigned(__builtin_popcountll(expected[i] ^ m.window(0)[i]));
    EXPECT_LE(differing, 2u);
}

TEST(copyDescriptor, refusesWhatItCannotDescribe)
{
    const picture small = blank(7, 100);
    const struct {
        const char* what;
        const std::uint32_t* pixels;
        unsigned int w, h;
        std::int32_t layout;
    } cases[] = {
        {"no pixels", nullptr, 128, 96, lumetra::PIXEL_ARGB},
        {"narrower than 8", small.px.data(), 7, 100, lumetra::PIXEL_ARGB},
        {"lower than 8", small.px.data(), 100, 7, lumetra::PIXEL_ARGB},
        {"unknown layout", g_Original.px.data(), 128, 96, 9},
    };
    for (const auto& c : cases) {
        lumetra::imageDescriptor d;
        d.pPixels = c.pixels;
        d.width = c.w;
        d.height = c.h;
        d.pixelLayout = c.layout;
        copyDescriptor out = describe(g_Original);
        EXPECT_FALSE(out.compute(d)) << c.what;
        EXPECT_FALSE(out.valid()) << c.what;
        EXPECT_EQ(copyDescriptor::distance(out, describe(g_Original)), copyDescriptor::m_fMaxDistance) << c.what;
    }
    // A flat picture has no structure to hash but is still described: all signs alike.
    EXPECT_TRUE(describe(blank(64, 64, argb(90, 90, 90))).valid());
    // The other layouts read the same channels.
    picture rgba = mapPixels(g_Original, [](std::uint32_t v) { return v << 8 | 0xffu; });
    EXPECT_TRUE(describe(rgba, lumetra::PIXEL_RGBA) == describe(g_Original));
}

TEST(copyDescriptor, bytesRoundTrip)
{
    const copyDescriptor d = describe(g_Original);
    std::vector<unsigned char> bytes(copyDescriptor::m_uByteSize);
    d.toBytes(bytes.data());
    copyDescriptor back;
    back.fromBytes(bytes.data());
    EXPECT_TRUE(back == d);
    EXPECT_EQ(copyDescriptor::distance(back, d), 0.0f);
}

// Copies are linked through each other: a crop and a framed copy meet through the
// original. Each group lists its largest file first; larger groups come first; the
// invalid descriptor and the picture without copies are in no group.
TEST(copyGroups, groupsLinkedCopiesLargestFirst)
{
    const picture other = scene(21).render(128, 96);
    const std::vector<copyDescriptor> d = {
        describe(croppedCentre(g_Original, 0.7746)), // 0
        describe(other),                             // 1
        describe(scene(22).render(128, 96)),         // 2: alone
        describe(g_Original),                        // 3
        copyDescriptor(),                            // 4: invalid
        describe(framed(g_Original, 6)),             // 5
        describe(mirrored(other)),                   // 6
    };
    const std::vector<std::uint64_t> sizes = {100, 50, 999, 300, 999, 200, 60};
    const auto groups = copyGroups::find(d, sizes, copyGroups::m_fDefaultThreshold, nullptr);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<std::size_t>{3, 5, 0}));
    EXPECT_EQ(groups[1], (std::vector<std::size_t>{6, 1}));

    // The same on several threads, and nothing at all once aborted.
    EXPECT_EQ(copyGroups::find(d, sizes, copyGroups::m_fDefaultThreshold, nullptr, 4), groups);
    lumetra::abortFlag abort;
    abort.request();
    EXPECT_TRUE(copyGroups::find(d, sizes, copyGroups::m_fDefaultThreshold, &abort).empty());
    EXPECT_TRUE(copyGroups::find({}, {}, copyGroups::m_fDefaultThreshold, nullptr).empty());
}
