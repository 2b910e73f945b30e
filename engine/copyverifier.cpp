#include "copyverifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace lumetra {

namespace {

// The coarse search runs where b's longer side has at most this many pixels.
constexpr unsigned int g_CoarseSide = 40;
// Scales tried on the coarse level, relative to the scale that fits b into a: down to
// a crop keeping half of the area, up to a frame taking a sixth of each side.
constexpr double g_MinScale = 0.70, g_MaxScale = 1.45, g_ScaleStep = 1.02;
// Samples of one correlation while aligning, and of the final detail comparison.
constexpr std::size_t g_AlignSamples = 30000, g_FineSamples = 16000, g_DetailSamples = 160000;
// The overlap must cover this share of the smaller picture.
constexpr double g_MinOverlap = 0.45;

greyPlane halved(const greyPlane& p)
{
    greyPlane h;
    h.w = p.w / 2;
    h.h = p.h / 2;
    h.v.resize(std::size_t(h.w) * h.h);
    for (unsigned int y = 0; y < h.h; ++y)
        for (unsigned int x = 0; x < h.w; ++x)
            h.v[std::size_t(y) * h.w + x] = std::uint8_t(
                (unsigned(p.v[std::size_t(2 * y) * p.w + 2 * x]) + p.v[std::size_t(2 * y) * p.w + 2 * x + 1] +
                 p.v[std::size_t(2 * y + 1) * p.w + 2 * x] + p.v[std::size_t(2 * y + 1) * p.w + 2 * x + 1] + 2) / 4);
    return h;
}

// The picture minus its 3x3 mean at a pixel inside the border: the fine detail
// (grain, JPEG texture, sharp edges).
float detailAt(const greyPlane& p, unsigned int x, unsigned int y)
{
    const std::uint8_t* r = &p.v[std::size_t(y - 1) * p.w + x - 1];
    const unsigned int s = unsigned(r[0]) + r[1] + r[2] + r[p.w] + r[p.w + 1] + r[p.w + 2] + r[2 * p.w] +
                           r[2 * p.w + 1] + r[2 * p.w + 2];
    return float(r[p.w + 1]) - float(s) / 9.0f;
}

// The value at a point, bilinearly between pixels: of the picture, or of its detail.
float sampleAt(const greyPlane& p, double x, double y, bool detail)
{
    const unsigned int x0 = unsigned(x), y0 = unsigned(y);
    const float fx = float(x - x0), fy = float(y - y0);
    if (detail)
        return (1 - fy) * ((1 - fx) * detailAt(p, x0, y0) + fx * detailAt(p, x0 + 1, y0)) +
               fy * ((1 - fx) * detailAt(p, x0, y0 + 1) + fx * detailAt(p, x0 + 1, y0 + 1));
    const std::uint8_t* r0 = &p.v[std::size_t(y0) * p.w + x0];
    const std::uint8_t* r1 = r0 + p.w;
    return (1 - fy) * ((1 - fx) * r0[0] + fx * r0[1]) + fy * ((1 - fx) * r1[0] + fx * r1[1]);
}

struct alignment {
    double k = 1.0, ox = 0.0, oy = 0.0; // level-0 coordinates: a = k * b + o
};

// Normalised cross-correlation of b's pixels (every stride-th in both directions)
// with a sampled bilinearly where they fall, of the pictures or of their detail; -2
// when the overlap is too small.
float correlation(const greyPlane& a, const greyPlane& b, const alignment& al, unsigned int level, unsigned int stride,
                  unsigned int minSamples, bool detail, unsigned int bw0, unsigned int bh0, unsigned int aw0,
                  unsigned int ah0)
{
    const double f = double(1u << level);
    const double cx = (al.k * (0.5 * f - 0.5) + al.ox + 0.5) / f - 0.5;
    const double cy = (al.k * (0.5 * f - 0.5) + al.oy + 0.5) / f - 0.5;
    // Detail needs a pixel of border around every pixel read.
    const unsigned int edge = detail ? 1u : 0u;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    std::size_t n = 0, total = 0;
    const double maxX = double(a.w) - 1.0 - 2 * edge, maxY = double(a.h) - 1.0 - 2 * edge;
    for (unsigned int y = edge; y + edge < b.h; y += stride) {
        const double ay = al.k * y + cy;
        for (unsigned int x = edge; x + edge < b.w; x += stride) {
            ++total;
            const double ax = al.k * x + cx;
            if (ax < edge || ay < edge || ax >= maxX || ay >= maxY)
                continue;
            const float va = sampleAt(a, ax, ay, detail);
            const float vb = detail ? detailAt(b, x, y) : b.at(x, y);
            sa += va;
            sb += vb;
            saa += double(va) * va;
            sbb += double(vb) * vb;
            sab += double(va) * vb;
            ++n;
        }
    }
    if (n < minSamples || total == 0)
        return -2.0f;
    // The overlap, as a share of the smaller of the two pictures (level-0 areas).
    const double bArea = double(bw0) * bh0 * al.k * al.k, aArea = double(aw0) * ah0;
    const double overlap = double(n) / double(total) * bArea;
    if (overlap < g_MinOverlap * std::min(aArea, bArea))
        return -2.0f;
    const double va = saa - sa * sa / double(n), vb = sbb - sb * sb / double(n);
    if (va <= 1e-9 || vb <= 1e-9)
        return -2.0f;
    return float((sab - sa * sb / double(n)) / std::sqrt(va * vb));
}

unsigned int strideFor(const greyPlane& b, std::size_t samples)
{
    const double n = double(b.w) * b.h;
    return std::max(1u, unsigned(std::ceil(std::sqrt(n / double(samples)))));
}

// A picture and its halvings: level 0 is the picture, held by reference.
class pyramid {
public:
    explicit pyramid(const greyPlane& base) : m_base(base) {}
    const greyPlane& operator[](std::size_t level) const { return level == 0 ? m_base : m_levels[level - 1]; }
    const greyPlane& back() const { return m_levels.empty() ? m_base : m_levels.back(); }
    std::size_t size() const { return m_levels.size() + 1; }
    void push_back(greyPlane&& p) { m_levels.push_back(std::move(p)); }

private:
    const greyPlane& m_base;
    std::vector<greyPlane> m_levels;
};

} // namespace

greyPlane copyVerifier::transformed(const greyPlane& p, unsigned int t)
{
    greyPlane out;
    const bool transpose = (t & 4u) != 0;
    out.w = transpose ? p.h : p.w;
    out.h = transpose ? p.w : p.h;
    out.v.resize(p.v.size());
    for (unsigned int y = 0; y < p.h; ++y)
        for (unsigned int x = 0; x < p.w; ++x) {
            unsigned int sx = (t & 1u) ? p.w - 1 - x : x;
            unsigned int sy = (t & 2u) ? p.h - 1 - y : y;
            const std::uint8_t v = p.v[std::size_t(y) * p.w + x];
            if (transpose)
                std::swap(sx, sy);
            out.v[std::size_t(sy) * out.w + sx] = v;
        }
    return out;
}

copyVerifier::result copyVerifier::verify(const greyPlane& original, const greyPlane& b, unsigned int transform)
{
    result r;
    if (original.w < 16 || original.h < 16 || b.w < 16 || b.h < 16)
        return r;
    // The pictures themselves are the pyramids' first levels: a 12-megapixel plane is
    // not copied (the upright original is used as it is).
    greyPlane turned;
    if (transform != 0)
        turned = transformed(original, transform);
    const greyPlane& a = transform != 0 ? turned : original;

    // Pyramids down to the coarse level.
    pyramid pa(a), pb(b);
    while (std::max(pb.back().w, pb.back().h) > g_CoarseSide && std::min(pb.back().w, pb.back().h) >= 16 &&
           std::min(pa.back().w, pa.back().h) >= 16) {
        pa.push_back(halved(pa.back()));
        pb.push_back(halved(pb.back()));
    }
    const unsigned int top = unsigned(pb.size() - 1);
    auto score = [&](const alignment& al, unsigned int level, bool detail, std::size_t samples) {
        const unsigned int stride = strideFor(pb[level], samples);
        return correlation(pa[level], pb[level], al, level, stride, 64, detail, b.w, b.h, a.w, a.h);
    };

    // Coarse: every scale and shift on the top level; the three best go on.
    const double kFit = std::min(double(a.w) / b.w, double(a.h) / b.h);
    const double unit = double(1u << top);
    std::array<std::pair<float, alignment>, 3> best{};
    for (auto& entry : best)
        entry.first = -2.0f;
    for (double s = g_MinScale; s <= g_MaxScale; s *= g_ScaleStep) {
        const double k = kFit * s;
        const double ex = k * b.w, ey = k * b.h;
        const double x0 = std::min(0.0, a.w - ex) - unit, x1 = std::max(0.0, a.w - ex) + unit;
        const double y0 = std::min(0.0, a.h - ey) - unit, y1 = std::max(0.0, a.h - ey) + unit;
        for (double oy = y0; oy <= y1; oy += unit)
            for (double ox = x0; ox <= x1; ox += unit) {
                const alignment al{k, ox, oy};
                const float c = score(al, top, false, g_AlignSamples);
                if (c > best[2].first) {
                    best[2] = {c, al};
                    std::sort(best.begin(), best.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
                }
            }
    }

    float bestStructure = -2.0f;
    alignment chosen;
    for (const auto& [c0, start] : best) {
        if (c0 < 0.5f)
            continue;
        alignment al = start;
        // Down the pyramid: a pattern search on each level, in steps of its pixel, to
        // a quarter of a pixel at the working size, where the detail layers align.
        for (int level = int(top); level >= 0; --level) {
            const bool detail = level == 0;
            const double px = double(1u << level);
            const double finest = level == 0 ? 0.25 : (level == 1 ? 0.5 : 1.0);
            // The working size only refines what the level above found.
            const std::size_t samples = level == 0 ? g_FineSamples : g_AlignSamples;
            float current = score(al, unsigned(level), detail, samples);
            for (double step = level == 0 ? 0.5 : 1.0; step >= finest; step /= 2) {
                for (int iteration = 0; iteration < (level == 0 ? 8 : 12); ++iteration) {
                    const double d = step * px;
                    const double dk = d / std::max(b.w, b.h);
                    const alignment moves[6] = {{al.k, al.ox + d, al.oy}, {al.k, al.ox - d, al.oy},
                                                {al.k, al.ox, al.oy + d}, {al.k, al.ox, al.oy - d},
                                                {al.k + dk, al.ox, al.oy}, {al.k - dk, al.ox, al.oy}};
                    float bestMove = current;
                    int which = -1;
                    for (int m = 0; m < 6; ++m) {
                        const float c = score(moves[m], unsigned(level), detail, samples);
                        if (c > bestMove) {
                            bestMove = c;
                            which = m;
                        }
                    }
                    if (which < 0)
                        break;
                    al = moves[which];
                    current = bestMove;
                }
            }
        }
        const unsigned int structureLevel = std::min(1u, top);
        const float structure = score(al, structureLevel, false, g_AlignSamples * 2);
        if (structure > bestStructure) {
            bestStructure = structure;
            chosen = al;
        }
        // The best start seldom fails; the others are tried only then.
        if (bestStructure >= m_fMinStructure)
            break;
    }
    if (bestStructure < -1.0f)
        return r;
    r.structure = bestStructure;
    r.scale = float(chosen.k);
    r.offsetX = float(chosen.ox);
    r.offsetY = float(chosen.oy);
    r.bInsideA = chosen.k * b.w <= a.w + 1.0 && chosen.k * b.h <= a.h + 1.0;
    r.aligned = bestStructure >= m_fMinStructure;
    if (!r.aligned)
        return r;

    // The grain: the detail layers at one density (the denser picture taken down the
    // pyramid to the other's), compared where both pictures are flat a level up (there
    // the scene adds little detail of its own), at the alignment and moved by a pixel.
    const double lk = std::log2(chosen.k);
    const unsigned int ja = lk > 0 ? std::min(unsigned(std::lround(lk)), top) : 0;
    const unsigned int jb = lk < 0 ? std::min(unsigned(std::lround(-lk)), top) : 0;
    const unsigned int ja1 = std::min(ja + 1, top), jb1 = std::min(jb + 1, top);
    const greyPlane& ga = pa[ja];
    const greyPlane& gb = pb[jb];
    const greyPlane& fa = pa[ja1];
    const greyPlane& fb = pb[jb1];
    const double sa = double(1u << ja), sb = double(1u << jb);
    // b's pixel (x, y) of level jb in a's level ja.
    auto mapX = [&](double x) { return (chosen.k * ((x + 0.5) * sb - 0.5) + chosen.ox + 0.5) / sa - 0.5; };
    auto mapY = [&](double y) { return (chosen.k * ((y + 0.5) * sb - 0.5) + chosen.oy + 0.5) / sa - 0.5; };
    const double up = double(1u << (ja1 - ja)), upB = double(1u << (jb1 - jb));
    const unsigned int stride = strideFor(gb, g_DetailSamples);
    struct point {
        float activity;
        unsigned int x, y;
    };
    std::vector<point> points;
    for (unsigned int y = 2; y + 2 < gb.h; y += stride)
        for (unsigned int x = 2; x + 2 < gb.w; x += stride) {
            const double ax = mapX(x), ay = mapY(y);
            if (ax < 3 || ay < 3 || ax > ga.w - 4.0 || ay > ga.h - 4.0)
                continue;
            const unsigned int fbx = std::clamp(unsigned(x / upB), 1u, fb.w - 2), fby = std::clamp(unsigned(y / upB), 1u, fb.h - 2);
            const unsigned int fax = std::clamp(unsigned(ax / up), 1u, fa.w - 2), fay = std::clamp(unsigned(ay / up), 1u, fa.h - 2);
            points.push_back({std::max(std::fabs(detailAt(fb, fbx, fby)), std::fabs(detailAt(fa, fax, fay))), x, y});
        }
    if (points.size() < 256)
        return r;
    const std::size_t keep = points.size() * 2 / 5;
    std::nth_element(points.begin(), points.begin() + std::ptrdiff_t(keep), points.end(),
                     [](const point& p, const point& q) { return p.activity < q.activity; });
    points.resize(keep);
    auto grain = [&](double dx, double dy) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        for (const point& p : points) {
            const double va = sampleAt(ga, mapX(p.x) + dx, mapY(p.y) + dy, true);
            const double vb = detailAt(gb, p.x, p.y);
            sa += va;
            sb += vb;
            saa += va * va;
            sbb += vb * vb;
            sab += va * vb;
        }
        const double n = double(points.size());
        const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
        return va > 1e-9 && vb > 1e-9 ? float((sab - sa * sb / n) / std::sqrt(va * vb)) : 0.0f;
    };
    r.detail = grain(0, 0);
    // An edit that does not resample (a crop, a flip, grey, brighter, recompressed)
    // keeps the pixel grid: the scale is one and the shift whole pixels, which the
    // search finds only to a quarter of a pixel.
    if (ja == 0 && jb == 0 && std::fabs(chosen.k - 1.0) < 0.003) {
        const alignment refined = chosen;
        chosen.k = 1.0;
        for (double ox : {std::floor(refined.ox), std::ceil(refined.ox)})
            for (double oy : {std::floor(refined.oy), std::ceil(refined.oy)}) {
                const alignment keep = chosen;
                chosen.ox = ox;
                chosen.oy = oy;
                const float g = grain(0, 0);
                if (g > r.detail)
                    r.detail = g;
                else
                    chosen = keep;
            }
        if (chosen.ox != std::floor(chosen.ox) || chosen.oy != std::floor(chosen.oy))
            chosen = refined;
    }
    r.detailMoved = 0.25f * (grain(1, 0) + grain(-1, 0) + grain(0, 1) + grain(0, -1));
    r.onGrid = chosen.k == 1.0 && chosen.ox == std::floor(chosen.ox) && chosen.oy == std::floor(chosen.oy);
    r.copy = r.detail >= (r.onGrid ? m_fMinDetailOnGrid : m_fMinDetail) &&
             r.detail >= m_fMinDetailRatio * std::max(0.0f, r.detailMoved);
    return r;
}

double copyVerifier::sharpness(const greyPlane& p)
{
    if (p.w < 3 || p.h < 3)
        return 0.0;
    double s = 0.0, ss = 0.0;
    std::size_t n = 0;
    for (unsigned int y = 1; y + 1 < p.h; ++y)
        for (unsigned int x = 1; x + 1 < p.w; ++x) {
            const double l = double(p.at(x - 1, y)) + p.at(x + 1, y) + p.at(x, y - 1) + p.at(x, y + 1) - 4.0 * p.at(x, y);
            s += l;
            ss += l * l;
            ++n;
        }
    const double mean = s / double(n);
    return ss / double(n) - mean * mean;
}

} // namespace lumetra
