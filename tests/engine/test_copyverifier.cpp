#include "copygroups.h"
#include "copyverifier.h"

#include <gtest/gtest.h>

#include <mutex>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using lumetra::copyGroups;
using lumetra::copyVerifier;
using lumetra::greyPlane;

// A scene in continuous coordinates, smooth at the pixels of a shot: a few soft blobs
// on a gradient (a seeded field, so two shots of it differ only by their framing).
double sceneAt(double x, double y)
{
    double v = 90.0 + 40.0 * x + 30.0 * y;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 40; ++i) {
        const double cx = u(rng) * 1.2 - 0.1, cy = u(rng) * 1.2 - 0.1, r = 0.02 + 0.12 * u(rng), a = 120 * u(rng) - 60;
        const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (r * r);
        v += a * std::exp(-d2);
    }
    return v;
}

// One capture: the scene's window (x0, y0, side) at w x h pixels, with its own grain.
greyPlane capture(double x0, double y0, double side, unsigned int w, unsigned int h, unsigned int grainSeed)
{
    greyPlane p;
    p.w = w;
    p.h = h;
    p.v.resize(std::size_t(w) * h);
    std::mt19937 rng(grainSeed);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x) {
            const double v = sceneAt(x0 + side * (x + 0.5) / w, y0 + side * (y + 0.5) / w) + grain(rng);
            p.v[std::size_t(y) * w + x] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    return p;
}

greyPlane cropped(const greyPlane& p, unsigned int x0, unsigned int y0, unsigned int w, unsigned int h)
{
    greyPlane c;
    c.w = w;
    c.h = h;
    for (unsigned int y = y0; y < y0 + h; ++y)
        for (unsigned int x = x0; x < x0 + w; ++x)
            c.v.push_back(p.v[std::size_t(y) * p.w + x]);
    return c;
}

greyPlane mapped(greyPlane p, double gain, double offset)
{
    for (auto& v : p.v)
        v = std::uint8_t(std::clamp(std::lround(v * gain + offset), 0L, 255L));
    return p;
}

greyPlane halvedCopy(const greyPlane& p)
{
    greyPlane h;
    h.w = p.w / 2;
    h.h = p.h / 2;
    for (unsigned int y = 0; y < h.h; ++y)
        for (unsigned int x = 0; x < h.w; ++x)
            h.v.push_back(std::uint8_t((unsigned(p.at(2 * x, 2 * y)) + unsigned(p.at(2 * x + 1, 2 * y)) +
                                        unsigned(p.at(2 * x, 2 * y + 1)) + unsigned(p.at(2 * x + 1, 2 * y + 1)) + 2) /
                                       4));
    return h;
}

class CopyVerifier : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_original = new greyPlane(capture(0.1, 0.1, 0.8, 640, 480, 1)); }
    static void TearDownTestSuite() { delete s_original; }
    static const greyPlane& original() { return *s_original; }
    static greyPlane* s_original;
};
greyPlane* CopyVerifier::s_original = nullptr;

// Every edit of one capture is a copy, wherever a crop lies and whichever way it is
// turned: the grain comes along.
TEST_F(CopyVerifier, editsOfOneCaptureAreCopies)
{
    struct edit {
        const char* name;
        greyPlane picture;
        unsigned int transform;
    };
    const std::vector<edit> edits = {
        {"itself, brighter", mapped(original(), 1.2, 10.0), 0},
        {"corner crop keeping 56 %", cropped(original(), 0, 0, 480, 360), 0},
        {"off-centre crop keeping 70 %", cropped(original(), 97, 31, 535, 401), 0},
        {"one side cut to 75 %", cropped(original(), 160, 0, 480, 480), 0},
        {"mirrored", copyVerifier::transformed(original(), 1), 1},
        {"turned a quarter and darker", mapped(copyVerifier::transformed(original(), 6), 0.8, 0.0), 6},
        {"halved", halvedCopy(original()), 0},
    };
    for (const edit& e : edits) {
        const copyVerifier::result r = copyVerifier::verify(original(), e.picture, e.transform);
        EXPECT_TRUE(r.copy) << e.name << ": structure " << r.structure << " detail " << r.detail << " moved "
                            << r.detailMoved;
    }
}

// Other captures of the scene share its structure but not its grain: the frame moved
// by 3 %, zoomed by 5 %, or the very same framing again.
TEST_F(CopyVerifier, otherCapturesOfTheSceneAreNoCopies)
{
    const struct {
        const char* name;
        greyPlane shot;
    } shots[] = {
        {"moved", capture(0.124, 0.09, 0.8, 640, 480, 2)},
        {"zoomed", capture(0.12, 0.12, 0.76, 640, 480, 3)},
        {"same framing", capture(0.1, 0.1, 0.8, 640, 480, 4)},
    };
    for (const auto& s : shots) {
        const copyVerifier::result r = copyVerifier::verify(original(), s.shot, 0);
        EXPECT_TRUE(r.aligned) << s.name << ": the scene is the same, structure " << r.structure;
        EXPECT_FALSE(r.copy) << s.name << ": detail " << r.detail << " moved " << r.detailMoved;
    }
}

TEST_F(CopyVerifier, unrelatedOrTinyPicturesAreNeitherAligned)
{
    greyPlane other = capture(0.1, 0.1, 0.8, 640, 480, 5);
    std::reverse(other.v.begin(), other.v.end());
    std::rotate(other.v.begin(), other.v.begin() + 1000, other.v.end());
    EXPECT_FALSE(copyVerifier::verify(original(), other, 0).copy);
    const greyPlane tiny = cropped(original(), 0, 0, 10, 10);
    EXPECT_FALSE(copyVerifier::verify(original(), tiny, 0).aligned);
    EXPECT_FALSE(copyVerifier::verify(greyPlane(), original(), 0).aligned);
}

TEST_F(CopyVerifier, sharpnessFallsWithBlur)
{
    greyPlane blurred = original();
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned int y = 1; y + 1 < blurred.h; ++y)
            for (unsigned int x = 1; x + 1 < blurred.w; ++x) {
                unsigned int s = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        s += blurred.v[std::size_t(int(y) + dy) * blurred.w + unsigned(int(x) + dx)];
                blurred.v[std::size_t(y) * blurred.w + x] = std::uint8_t(s / 9);
            }
    EXPECT_GT(copyVerifier::sharpness(original()), 2.0 * copyVerifier::sharpness(blurred));
    EXPECT_EQ(copyVerifier::sharpness(greyPlane()), 0.0);
}

// The grouping around the pixel check: copies by checked pairs only, similar shots as
// two captures or more, and a file the check cannot use in no group at all.
TEST(CopyKinds, groupsByCheckedPairsAndLeavesOutUnusableFiles)
{
    // Descriptors of two scenes: 0-4 one scene (a burst), 5-6 another.
    auto descriptorOf = [](int scene, int shot) {
        lumetra::copyDescriptor d;
        std::vector<unsigned char> bytes(lumetra::copyDescriptor::m_uByteSize);
        std::mt19937 rng(unsigned(100 + scene));
        // Only the hash's bits are set; the rest of each window's last word stays zero.
        const unsigned int windowBytes = lumetra::copyDescriptor::m_uWords * 8;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (i % windowBytes * 8 < lumetra::copyDescriptor::m_uBits)
                bytes[i] = static_cast<unsigned char>(rng());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            for (unsigned int bit = 0; bit < 8; ++bit)
                if (i % windowBytes * 8 + bit >= lumetra::copyDescriptor::m_uBits)
                    bytes[i] &= static_cast<unsigned char>(~(1u << bit));
        // A shot differs from the scene's first by a few bits of each window.
        for (int i = 0; i < shot; ++i)
            for (unsigned int w = 0; w < lumetra::copyDescriptor::m_uWindows; ++w)
                bytes[w * lumetra::copyDescriptor::m_uWords * 8 + unsigned(i)] ^= 0x01;
        d.fromBytes(bytes.data());
        return d;
    };
    const std::vector<lumetra::copyDescriptor> d = {descriptorOf(0, 0), descriptorOf(0, 1), descriptorOf(0, 2),
                                                    descriptorOf(0, 3), descriptorOf(0, 4), descriptorOf(1, 0),
                                                    descriptorOf(1, 1)};
    const std::vector<std::uint64_t> sizes = {10, 50, 20, 30, 40, 5, 6};
    // The pixels say: 0-1 and 1-2 are copies (one capture), 5-6 copies; 4 is gone.
    const std::set<std::pair<std::size_t, std::size_t>> copies = {{0, 1}, {1, 2}, {5, 6}};
    std::set<std::pair<std::size_t, std::size_t>> asked;
    std::mutex m;
    const auto found = copyGroups::findKinds(
        d, sizes, 0.1f, 0.1f,
        [&](std::size_t a, std::size_t b, unsigned int) {
            std::lock_guard<std::mutex> guard(m);
            asked.insert({a, b});
            copyGroups::checkResult r;
            r.copy = copies.count({a, b}) > 0;
            r.aUsable = a != 4;
            r.bUsable = b != 4;
            return r;
        },
        nullptr, 3);
    EXPECT_EQ(asked.count({0, 5}), 0u) << "pairs of different scenes are never decoded";
    EXPECT_EQ(found.copies, (std::vector<std::vector<std::size_t>>{{1, 2, 0}, {6, 5}}));
    // One similar-shot group: the capture 0-1-2 and the shot 3; 4 is left out.
    EXPECT_EQ(found.similar, (std::vector<std::vector<std::size_t>>{{1, 3, 2, 0}}));
    EXPECT_EQ(found.unusable, (std::vector<std::size_t>{4}));
}

} // namespace
