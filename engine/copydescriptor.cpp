#include "copydescriptor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace lumetra {

namespace {

constexpr unsigned int G = copyDescriptor::m_uGrid;
constexpr unsigned int K = copyDescriptor::m_uFrequencies;

// Side shares (width, height) of the centred windows; 0 marks the largest centred
// square, whose shares depend on the picture's shape. The areas 100 % to 50 % in steps
// of 5 % lie 1.5 to 3.5 % apart in side length, which the hash bridges; twice the step
// let crops between two windows slip (a crop to 75 % of the area found its original
// first in 85 % of the cases instead of 99 %).
constexpr float g_WindowSides[copyDescriptor::m_uWindows] = {1.0f,    0.9487f, 0.9220f, 0.8944f, 0.8660f, 0.8367f,
                                                              0.8062f, 0.7746f, 0.7416f, 0.7071f, 0.0f};

// A frame is a run of rows (or columns) of one level along opposite sides; the
// pictures are thumbnails, so the tolerances allow for JPEG ringing at its inner edge.
constexpr float g_FrameRange = 28.0f;   // largest spread of luminance within a frame row
constexpr float g_FrameLevel = 14.0f;   // largest difference of a row's mean from the outermost row's
constexpr unsigned int g_FrameShare = 5; // a frame takes at most a fifth of a side
constexpr unsigned int g_FrameSlack = 2; // opposite sides may differ by this many rows

struct cosineTable {
    float c[K][G];
    cosineTable()
    {
        for (unsigned int k = 0; k < K; ++k)
            for (unsigned int x = 0; x < G; ++x)
                c[k][x] = float(std::cos(M_PI * double(k) * (2.0 * x + 1.0) / (2.0 * G)));
    }
};

// Bit number of every used coefficient, row u, column v; -1 for those not used.
struct bitTable {
    int bit[K][K];
    bitTable()
    {
        int n = 0;
        for (unsigned int u = 0; u < K; ++u)
            for (unsigned int v = 0; v < K; ++v)
                bit[u][v] = (u + v < K && u + v > 0) ? n++ : -1;
    }
};

const bitTable& bits()
{
    static const bitTable table;
    return table;
}

const cosineTable& cosines()
{
    static const cosineTable table;
    return table;
}

bool channels(std::int32_t layout, unsigned int& r, unsigned int& g, unsigned int& b)
{
    switch (layout) {
    case PIXEL_ARGB: r = 16; g = 8; b = 0; return true;
    case PIXEL_RGBA: r = 24; g = 16; b = 8; return true;
    case PIXEL_BGRA: r = 8; g = 16; b = 24; return true;
    case PIXEL_ABGR: r = 0; g = 8; b = 16; return true;
    default: return false;
    }
}

// The luminance plane, row-major.
struct plane {
    unsigned int w = 0, h = 0;
    std::vector<float> v;
    float at(unsigned int x, unsigned int y) const { return v[std::size_t(y) * w + x]; }
};

// How many lines from the start (or the end) of one axis belong to a frame: rows, or
// columns when `columns` is set.
unsigned int frameDepth(const plane& p, bool columns, bool fromEnd)
{
    const unsigned int lines = columns ? p.w : p.h;
    const unsigned int along = columns ? p.h : p.w;
    auto value = [&](unsigned int line, unsigned int i) {
        const unsigned int l = fromEnd ? lines - 1 - line : line;
        return columns ? p.at(l, i) : p.at(i, l);
    };
    float level = 0.0f;
    unsigned int depth = 0;
    for (; depth < lines / g_FrameShare; ++depth) {
        float lo = 255.0f, hi = 0.0f, sum = 0.0f;
        for (unsigned int i = 0; i < along; ++i) {
            const float v = value(depth, i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
        }
        const float mean = sum / float(along);
        if (depth == 0)
            level = mean;
        if (hi - lo > g_FrameRange || std::fabs(mean - level) > g_FrameLevel)
            break;
    }
    return depth;
}

// The share of line `line` (counted from the start or the end) that still belongs to
// the frame: the picture was scaled down, so the line where the frame ends mixes the
// frame's level with the picture's. Estimated against the next line by least squares
// over the pixels, weighted by how far the picture differs from the frame there.
double frameShare(const plane& p, bool columns, bool fromEnd, unsigned int line, float level)
{
    const unsigned int lines = columns ? p.w : p.h;
    const unsigned int along = columns ? p.h : p.w;
    if (line + 1 >= lines)
        return 0.0;
    auto value = [&](unsigned int l, unsigned int i) {
        const unsigned int k = fromEnd ? lines - 1 - l : l;
        return double(columns ? p.at(k, i) : p.at(i, k));
    };
    double num = 0.0, den = 0.0;
    for (unsigned int i = 0; i < along; ++i) {
        const double inner = value(line + 1, i);
        const double toFrame = double(level) - inner;
        num += (value(line, i) - inner) * toFrame;
        den += toFrame * toFrame;
    }
    return den > 0.0 ? std::clamp(num / den, 0.0, 1.0) : 0.0;
}

// Cuts a frame off both ends of one axis when both ends have one of about the same
// depth; a single dark or bright edge (a night sky, a white wall) is no frame.
void trimAxis(const plane& p, bool columns, double& first, double& last)
{
    const unsigned int a = frameDepth(p, columns, false);
    const unsigned int b = frameDepth(p, columns, true);
    if (a == 0 || b == 0 || (a > b ? a - b : b - a) > g_FrameSlack)
        return;
    const unsigned int lines = columns ? p.w : p.h;
    auto level = [&](bool fromEnd) {
        const unsigned int k = fromEnd ? lines - 1 : 0;
        const unsigned int along = columns ? p.h : p.w;
        double sum = 0.0;
        for (unsigned int i = 0; i < along; ++i)
            sum += columns ? p.at(k, i) : p.at(i, k);
        return float(sum / along);
    };
    first = a + frameShare(p, columns, false, a, level(false));
    last = double(lines) - b - frameShare(p, columns, true, b, level(true));
}

// Summed-area table over (w + 1) x (h + 1) corners. Interpolated bilinearly it gives
// the exact integral of the picture up to any point, so a window cell of any size and
// position is averaged exactly.
struct integral {
    unsigned int w = 0, h = 0;
    std::vector<double> s;
    explicit integral(const plane& p) : w(p.w), h(p.h), s(std::size_t(p.w + 1) * (p.h + 1), 0.0)
    {
        for (unsigned int y = 0; y < h; ++y) {
            double row = 0.0;
            for (unsigned int x = 0; x < w; ++x) {
                row += p.at(x, y);
                s[std::size_t(y + 1) * (w + 1) + x + 1] = s[std::size_t(y) * (w + 1) + x + 1] + row;
            }
        }
    }
    double corner(unsigned int x, unsigned int y) const { return s[std::size_t(y) * (w + 1) + x]; }
    double at(double x, double y) const
    {
        x = std::clamp(x, 0.0, double(w));
        y = std::clamp(y, 0.0, double(h));
        const unsigned int x0 = std::min(unsigned(x), w - 1), y0 = std::min(unsigned(y), h - 1);
        const double fx = x - x0, fy = y - y0;
        return (1 - fy) * ((1 - fx) * corner(x0, y0) + fx * corner(x0 + 1, y0)) +
               fy * ((1 - fx) * corner(x0, y0 + 1) + fx * corner(x0 + 1, y0 + 1));
    }
};

copyDescriptor::hash windowHash(const integral& sum, double left, double top, double width, double height)
{
    float cells[G][G];
    const double cw = width / G, ch = height / G;
    for (unsigned int y = 0; y < G; ++y) {
        const double y0 = top + y * ch, y1 = y0 + ch;
        for (unsigned int x = 0; x < G; ++x) {
            const double x0 = left + x * cw, x1 = x0 + cw;
            cells[y][x] = float(sum.at(x1, y1) - sum.at(x0, y1) - sum.at(x1, y0) + sum.at(x0, y0));
        }
    }
    // Separable DCT-II, only the K lowest frequencies of each axis; the scale of the
    // coefficients does not matter, only their signs.
    const cosineTable& c = cosines();
    float rows[G][K];
    for (unsigned int y = 0; y < G; ++y)
        for (unsigned int v = 0; v < K; ++v) {
            float t = 0.0f;
            for (unsigned int x = 0; x < G; ++x)
                t += cells[y][x] * c.c[v][x];
            rows[y][v] = t;
        }
    const bitTable& b = bits();
    copyDescriptor::hash h{};
    for (unsigned int u = 0; u < K; ++u)
        for (unsigned int v = 0; u + v < K; ++v) {
            const int bit = b.bit[u][v];
            if (bit < 0)
                continue;
            float t = 0.0f;
            for (unsigned int y = 0; y < G; ++y)
                t += rows[y][v] * c.c[u][y];
            if (t > 0.0f)
                h[unsigned(bit) / 64] |= std::uint64_t(1) << (unsigned(bit) % 64);
        }
    return h;
}

unsigned int differing(const copyDescriptor::hash& a, const copyDescriptor::hash& b)
{
    unsigned int n = 0;
    for (unsigned int i = 0; i < copyDescriptor::m_uWords; ++i)
        n += unsigned(std::popcount(a[i] ^ b[i]));
    return n;
}

bool bitSet(const copyDescriptor::hash& h, unsigned int bit)
{
    return (h[bit / 64] >> (bit % 64)) & 1u;
}

} // namespace

bool copyDescriptor::compute(const imageDescriptor& d)
{
    clear();
    unsigned int rs = 0, gs = 0, bs = 0;
    if (!d.pPixels || d.width < 8 || d.height < 8 || !channels(d.pixelLayout, rs, gs, bs))
        return false;
    plane p;
    p.w = d.width;
    p.h = d.height;
    p.v.resize(std::size_t(p.w) * p.h);
    for (std::size_t i = 0; i < p.v.size(); ++i) {
        const std::uint32_t px = d.pPixels[i];
        p.v[i] = (77.0f * float((px >> rs) & 0xff) + 150.0f * float((px >> gs) & 0xff) +
                  29.0f * float((px >> bs) & 0xff)) / 256.0f;
    }

    double x0 = 0, x1 = p.w, y0 = 0, y1 = p.h;
    trimAxis(p, false, y0, y1);
    trimAxis(p, true, x0, x1);
    const double tw = x1 - x0, th = y1 - y0;
    const double side = std::min(tw, th);

    const integral sum(p);
    for (unsigned int i = 0; i < m_uWindows; ++i) {
        const double fx = g_WindowSides[i] > 0.0f ? g_WindowSides[i] : side / tw;
        const double fy = g_WindowSides[i] > 0.0f ? g_WindowSides[i] : side / th;
        const double w = tw * fx, h = th * fy;
        m_Windows[i] = windowHash(sum, x0 + (tw - w) / 2.0, y0 + (th - h) / 2.0, w, h);
    }
    m_bValid = true;
    return true;
}

copyDescriptor::hash copyDescriptor::transformed(const hash& h, unsigned int t)
{
    const bitTable& table = bits();
    hash out{};
    for (unsigned int u = 0; u < K; ++u)
        for (unsigned int v = 0; u + v < K; ++v) {
            if (table.bit[u][v] < 0)
                continue;
            bool b = bitSet(h, unsigned(table.bit[u][v]));
            // Mirroring negates the coefficients of odd frequency along its axis.
            if ((t & 1u) && (v & 1u))
                b = !b;
            if ((t & 2u) && (u & 1u))
                b = !b;
            const unsigned int bit = unsigned((t & 4u) ? table.bit[v][u] : table.bit[u][v]);
            if (b)
                out[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    return out;
}

copyDescriptor::query::query(const copyDescriptor& d) : m_bValid(d.m_bValid)
{
    if (!m_bValid)
        return;
    for (unsigned int t = 0; t < m_uTransforms; ++t)
        for (unsigned int w = 0; w < m_uWindows; ++w)
            m_Variants[t][w] = transformed(d.m_Windows[w], t);
}

float copyDescriptor::query::distance(const copyDescriptor& other) const
{
    if (!m_bValid || !other.m_bValid)
        return m_fMaxDistance;
    unsigned int best = m_uBits;
    for (unsigned int t = 0; t < m_uTransforms; ++t) {
        const std::array<hash, m_uWindows>& mine = m_Variants[t];
        // The whole of one against every window of the other: a crop of a picture
        // is the window of the picture it shows, a framed picture trimmed is itself.
        for (unsigned int w = 0; w < m_uWindows; ++w) {
            best = std::min(best, differing(mine[0], other.m_Windows[w]));
            best = std::min(best, differing(mine[w], other.m_Windows[0]));
        }
    }
    return float(best) / float(m_uBits);
}

unsigned int copyDescriptor::query::transform(const copyDescriptor& other) const
{
    unsigned int best = m_uBits + 1, which = 0;
    if (!m_bValid || !other.m_bValid)
        return 0;
    for (unsigned int t = 0; t < m_uTransforms; ++t)
        for (unsigned int w = 0; w < m_uWindows; ++w) {
            const unsigned int d = std::min(differing(m_Variants[t][0], other.m_Windows[w]),
                                            differing(m_Variants[t][w], other.m_Windows[0]));
            if (d < best) {
                best = d;
                which = t;
            }
        }
    return which;
}

float copyDescriptor::distance(const copyDescriptor& a, const copyDescriptor& b)
{
    return query(a).distance(b);
}

void copyDescriptor::toBytes(unsigned char* out) const
{
    for (const hash& h : m_Windows)
        for (std::uint64_t word : h)
            for (unsigned int i = 0; i < 8; ++i)
                *out++ = static_cast<unsigned char>(word >> (8 * i));
}

void copyDescriptor::fromBytes(const unsigned char* in)
{
    for (hash& h : m_Windows)
        for (std::uint64_t& word : h) {
            word = 0;
            for (unsigned int i = 0; i < 8; ++i)
                word |= std::uint64_t(*in++) << (8 * i);
        }
    m_bValid = true;
}

} // namespace lumetra
