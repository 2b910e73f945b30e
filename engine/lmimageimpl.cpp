#include "lmimageimpl.h"

#include "lmimage.h"
#include "colorlayoutextractorv5.h"
#include "imageerror.h"
#include "imagev5.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumetra {

namespace {

using featureRaster = imageV5<unsigned int, unsigned char>;
using layoutExtractor = byteColorLayoutExtractorV5<float>;

// Bit positions of red, green and blue for a pixel layout.
struct layoutShifts {
    unsigned int red, green, blue;
};

bool shiftsOf(std::int32_t layout, layoutShifts& shifts)
{
    switch (layout) {
    case PIXEL_ARGB: shifts = {16, 8, 0}; return true;
    case PIXEL_RGBA: shifts = {24, 16, 8}; return true;
    case PIXEL_BGRA: shifts = {8, 16, 24}; return true;
    case PIXEL_ABGR: shifts = {0, 8, 16}; return true;
    default: return false;
    }
}

bool colorSpaceOf(std::int32_t layout, featureRaster::colorSpace& cs)
{
    switch (layout) {
    case PIXEL_ARGB: cs = featureRaster::ARGB; return true;
    case PIXEL_RGBA: cs = featureRaster::RGBA; return true;
    case PIXEL_BGRA: cs = featureRaster::BGRA; return true;
    case PIXEL_ABGR: cs = featureRaster::ABGR; return true;
    default: return false;
    }
}

// Components 0-17 from the colour layout extractor over the caller's pixels (wrapped,
// not copied). Every raster or extractor error ends here as false.
bool colorLayoutFeature(const imageDescriptor& d, featureRaster::colorSpace cs, float* out)
{
    try {
        featureRaster raster;
        // The raster only reads through this pointer.
        raster.create(d.width, d.height, 0, true, const_cast<unsigned int*>(d.pPixels));
        raster.setColorSpace(cs);
        layoutExtractor extractor;
        extractor.setNumYCoeffs(64);
        extractor.setNumCbCrCoeffs(64);
        extractor.setAlphaMode(static_cast<layoutExtractor::alpha_mode>(d.alphaMode));
        extractor.setBgColor(d.bgColor);
        extractor.init(raster);
        extractor.extractLumetraFeature(out);
        return true;
    } catch (const imageError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The two bins of one histogram axis that a coordinate's weight is shared between:
// the own bin first, then its neighbour (the own bin again at the ends of the axis).
// The bins are kept as their offsets into the [l][a][b] histogram (bin times the
// stride of the axis), so that a pixel's eight bins are plain sums.
struct axisWeights {
    float w0, w1;
    std::uint32_t offset0, offset1;
};

axisWeights interpolate(int bin, float f, int lastBin, int stride)
{
    const int other = f >= 0.5f ? (bin + 1 > lastBin ? lastBin : bin + 1) : (bin - 1 < 0 ? 0 : bin - 1);
    const std::uint32_t offset0 = std::uint32_t(bin * stride), offset1 = std::uint32_t(other * stride);
    if (f >= 0.5f)
        return {1.5f - f, f - 0.5f, offset0, offset1};
    return {f + 0.5f, 0.5f - f, offset0, offset1};
}

constexpr float m_ChromaBinScale = 0.01923077f; // 1/52
constexpr float m_LumaBinScale = 0.011627907f;  // 1/86
constexpr int m_LumaStride = imageImpl::m_Steps * imageImpl::m_Steps;
constexpr int m_AStride = imageImpl::m_Steps;

axisWeights chromaWeights(float coordinate, int stride)
{
    const int lastBin = imageImpl::m_Steps - 1;
    // Coordinate 259 is the last one inside the range; anything beyond takes its place.
    const float lastFraction = 259.0f * m_ChromaBinScale - float(lastBin);
    if (coordinate >= float(imageImpl::m_Range))
        return interpolate(lastBin, lastFraction, lastBin, stride);
    if (coordinate < 0.0f)
        coordinate = 0.0f;
    const float t = coordinate * m_ChromaBinScale;
    const int bin = int(t);
    if (bin > lastBin)
        return interpolate(lastBin, lastFraction, lastBin, stride);
    return interpolate(bin, t - float(bin), lastBin, stride);
}

axisWeights lumaWeights(float luminance)
{
    const float t = luminance * m_LumaBinScale;
    const int bin = int(t);
    return interpolate(bin, t - float(bin), imageImpl::m_StepsL - 1, m_LumaStride);
}

// Weights that depend on one integer of the pixel alone are looked up; they are
// computed with the same single-precision steps as at run time, so they are the same.
struct histogramTables {
    // Indexed by B + R + 2G (0-1020).
    float luminance[1021];
    axisWeights lumaBins[1021];
    // Chroma a = (R + G - 2B) * 0.8 indexed by R + G - 2B + 510, b = (R - G) * 1.6 by R - G + 255,
    // with the bins they get when the colour needs no radius clamp.
    float a[1021];
    axisWeights aBins[1021];
    float b[511];
    axisWeights bBins[511];
    // The luminance and a weights again, laid out for the four luminance x a products
    // of a pixel (l0 a0, l0 a1, l1 a0, l1 a1): luminance repeated pairwise, a alternating.
    struct alignas(16) quad {
        float w[4];
        std::uint32_t offset[4];
    };
    quad lumaQuads[1021];
    quad aQuads[1021];

    static quad pairwise(const axisWeights& x)
    {
        return {{x.w0, x.w0, x.w1, x.w1}, {x.offset0, x.offset0, x.offset1, x.offset1}};
    }
    static quad alternating(const axisWeights& x)
    {
        return {{x.w0, x.w1, x.w0, x.w1}, {x.offset0, x.offset1, x.offset0, x.offset1}};
    }

    histogramTables()
    {
        for (int s = 0; s <= 1020; ++s) {
            luminance[s] = float(s) * 0.25f + 1.0f;
            lumaBins[s] = lumaWeights(luminance[s]);
        }
        for (int i = 0; i <= 1020; ++i) {
            a[i] = float(i - 510) * 0.8f;
            aBins[i] = chromaWeights(a[i] + float(imageImpl::m_Range2), m_AStride);
        }
        for (int i = 0; i <= 510; ++i) {
            b[i] = float(i - 255) * 1.6f;
            bBins[i] = chromaWeights(b[i] + float(imageImpl::m_Range2), 1);
        }
        for (int i = 0; i <= 1020; ++i) {
            lumaQuads[i] = pairwise(lumaBins[i]);
            aQuads[i] = alternating(aBins[i]);
        }
    }
};

// Picks a or b by a condition without a branch: the condition is noise in a photograph.
inline float select(bool condition, float a, float b)
{
    const std::uint32_t mask = 0u - std::uint32_t(condition);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) |
                                (std::bit_cast<std::uint32_t>(b) & ~mask));
}

inline int select(bool condition, int a, int b)
{
    const int mask = -int(condition);
    return (a & mask) | (b & ~mask);
}

// The bins of a chroma coordinate after the radius clamp: it lies within 120 (and a
// rounding error) of 130, so inside 0..259 and none of the range checks apply. The same
// steps as interpolate(), without branches.
inline axisWeights clampedChromaWeights(float coordinate, int stride)
{
    const float t = coordinate * m_ChromaBinScale;
    const int bin = int(t);
    const float f = t - float(bin);
    const bool upper = f >= 0.5f;
    const int next = bin + 1 > imageImpl::m_Steps - 1 ? imageImpl::m_Steps - 1 : bin + 1;
    const int previous = bin - 1 < 0 ? 0 : bin - 1;
    return {select(upper, 1.5f - f, f + 0.5f), select(upper, f - 0.5f, 0.5f - f), std::uint32_t(bin * stride),
            std::uint32_t(select(upper, next, previous) * stride)};
}

const histogramTables& tables()
{
    static const histogramTables t;
    return t;
}

// The loops over the eight bins of a pixel run for every pixel: unrolled, their bins and
// weights stay in registers.
#if defined(__GNUC__)
#define UNROLLED _Pragma("GCC unroll 8")
#else
#define UNROLLED
#endif

struct innerRegion {
    unsigned int left, top, width, height;
};

// The eight products of a pixel, each a single-precision (luminance x a) x b, added to
// their bins one after the other in the order l, a, b with the own bin first.
inline void addWeights(const axisWeights& wl, const axisWeights& wa, const axisWeights& wb, float* hist)
{
    const float la[4] = {wl.w0 * wa.w0, wl.w0 * wa.w1, wl.w1 * wa.w0, wl.w1 * wa.w1};
    const std::uint32_t lo[4] = {wl.offset0 + wa.offset0, wl.offset0 + wa.offset1, wl.offset1 + wa.offset0,
                                 wl.offset1 + wa.offset1};
    float* const h0 = hist + wb.offset0;
    float* const h1 = hist + wb.offset1;
    UNROLLED
    for (int k = 0; k < 4; ++k) {
        h0[lo[k]] += la[k] * wb.w0;
        h1[lo[k]] += la[k] * wb.w1;
    }
}

#if defined(__SSE2__)
// The same products and additions with the four luminance x a products (and their
// offsets) formed side by side; each lane is the same single-precision product. The b
// weights and offsets come repeated in all four lanes.
inline void addWeights(__m128 lw, __m128i lo, __m128 aw, __m128i ao, __m128 bw0, __m128 bw1, __m128i bo0,
                       __m128i bo1, float* hist)
{
    const __m128 la = _mm_mul_ps(lw, aw);
    const __m128i lao = _mm_add_epi32(lo, ao);
    alignas(16) float w0[4], w1[4];
    alignas(16) std::uint32_t bin0[4], bin1[4];
    _mm_store_ps(w0, _mm_mul_ps(la, bw0));
    _mm_store_ps(w1, _mm_mul_ps(la, bw1));
    _mm_store_si128(reinterpret_cast<__m128i*>(bin0), _mm_add_epi32(lao, bo0));
    _mm_store_si128(reinterpret_cast<__m128i*>(bin1), _mm_add_epi32(lao, bo1));
    UNROLLED
    for (int k = 0; k < 4; ++k) {
        hist[bin0[k]] += w0[k];
        hist[bin1[k]] += w1[k];
    }
}

inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// clampedChromaWeights() for a (lane 0) and b (lane 1) at once, the same single-precision
// steps in each lane, handed out in the layout addWeights() takes.
inline void clampedChromaQuads(float a, float b, __m128& aw, __m128i& ao, __m128& bw0, __m128& bw1,
                               __m128i& bo0, __m128i& bo1)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 t = _mm_mul_ps(_mm_setr_ps(a, b, 0.0f, 0.0f), _mm_set1_ps(m_ChromaBinScale));
    const __m128i bin = _mm_cvttps_epi32(t);
    const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(bin));
    const __m128 upper = _mm_cmpge_ps(f, half);
    const __m128 w0 = select(upper, _mm_sub_ps(_mm_set1_ps(1.5f), f), _mm_add_ps(f, half));
    const __m128 w1 = select(upper, _mm_sub_ps(f, half), _mm_sub_ps(half, f));
    // The neighbour is bin + 1 above the centre and bin - 1 below, kept on the axis. The
    // values are -1..5, so 16-bit min and max give the same 32-bit lanes.
    const __m128i step = _mm_sub_epi32(_mm_and_si128(_mm_castps_si128(upper), _mm_set1_epi32(2)), _mm_set1_epi32(1));
    const __m128i other = _mm_max_epi16(_mm_min_epi16(_mm_add_epi32(bin, step), _mm_set1_epi32(imageImpl::m_Steps - 1)),
                                        _mm_setzero_si128());
    const __m128 w = _mm_unpacklo_ps(w0, w1);                 // a0 a1 b0 b1
    const __m128i bins = _mm_unpacklo_epi32(bin, other);       // a0 a1 b0 b1
    const __m128i bins5 = _mm_add_epi32(bins, _mm_slli_epi32(bins, 2));
    aw = _mm_movelh_ps(w, w);
    ao = _mm_shuffle_epi32(bins5, _MM_SHUFFLE(1, 0, 1, 0));
    bw0 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 2, 2));
    bw1 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3));
    bo0 = _mm_shuffle_epi32(bins, _MM_SHUFFLE(2, 2, 2, 2));
    bo1 = _mm_shuffle_epi32(bins, _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

// One pixel: returns its luminance and adds its eight weights
// (luminance x a x b, own bin before neighbour on each axis) to the histogram, one
// after the other. Where an axis has its own bin twice, the bin takes both additions
// in that same order, so every bin sees the additions of the straightforward loop.
template <unsigned int RedShift, unsigned int GreenShift, unsigned int BlueShift>
inline float addPixel(std::uint32_t v, const histogramTables& t, float* hist)
{
    const int red = int((v >> RedShift) & 0xFFu);
    const int green = int((v >> GreenShift) & 0xFFu);
    const int blue = int((v >> BlueShift) & 0xFFu);

    const unsigned int lumaIndex = unsigned(blue + red + 2 * green);

    const unsigned int aIndex = unsigned(red + green - 2 * blue + 510);
    const unsigned int bIndex = unsigned(red - green + 255);
    const float a = t.a[aIndex];
    const float b = t.b[bIndex];
    const float radius2 = a * a + b * b;
#if defined(__SSE2__)
    const histogramTables::quad& ql = t.lumaQuads[lumaIndex];
    __m128 aw, bw0, bw1;
    __m128i ao, bo0, bo1;
    if (radius2 > 14400.0f) {
        // Keep the chroma radius at 120.
        const double scale = 120.0 / std::sqrt(double(radius2));
        clampedChromaQuads(float(a * scale) + float(imageImpl::m_Range2), float(b * scale) + float(imageImpl::m_Range2),
                           aw, ao, bw0, bw1, bo0, bo1);
    } else {
        const histogramTables::quad& qa = t.aQuads[aIndex];
        const axisWeights& wb = t.bBins[bIndex];
        aw = _mm_load_ps(qa.w);
        ao = _mm_load_si128(reinterpret_cast<const __m128i*>(qa.offset));
        bw0 = _mm_set1_ps(wb.w0);
        bw1 = _mm_set1_ps(wb.w1);
        bo0 = _mm_set1_epi32(int(wb.offset0));
        bo1 = _mm_set1_epi32(int(wb.offset1));
    }
    addWeights(_mm_load_ps(ql.w), _mm_load_si128(reinterpret_cast<const __m128i*>(ql.offset)), aw, ao, bw0, bw1,
               bo0, bo1, hist);
#else
    const axisWeights wl = t.lumaBins[lumaIndex];
    axisWeights wa, wb;
    if (radius2 > 14400.0f) {
        // Keep the chroma radius at 120.
        const double scale = 120.0 / std::sqrt(double(radius2));
        wa = clampedChromaWeights(float(a * scale) + float(imageImpl::m_Range2), m_AStride);
        wb = clampedChromaWeights(float(b * scale) + float(imageImpl::m_Range2), 1);
    } else {
        wa = t.aBins[aIndex];
        wb = t.bBins[bIndex];
    }
    addWeights(wl, wa, wb, hist);
#endif
    return t.luminance[lumaIndex];
}

// The luminance plane of the inner region and the soft 3x5x5 colour histogram,
// summed in pixel order.
// The channel positions are template arguments: constant shifts in the pixel loop.
template <unsigned int RedShift, unsigned int GreenShift, unsigned int BlueShift>
void luminanceAndHistogram(const imageDescriptor& d, const innerRegion& r, float* plane, float* hist)
{
    const histogramTables& t = tables();
    float* out = plane;
    for (unsigned int y = 0; y < r.height; ++y) {
        const std::uint32_t* row = d.pPixels + std::size_t(r.top + y) * d.width + r.left;
        for (unsigned int x = 0; x < r.width; ++x)
            *out++ = addPixel<RedShift, GreenShift, BlueShift>(row[x], t, hist);
    }
}

void luminanceAndHistogram(const imageDescriptor& d, const layoutShifts& sh, const innerRegion& r,
                           float* plane, float* hist)
{
    if (sh.red == 16 && sh.green == 8 && sh.blue == 0)
        luminanceAndHistogram<16, 8, 0>(d, r, plane, hist);
    else if (sh.red == 24 && sh.green == 16 && sh.blue == 8)
        luminanceAndHistogram<24, 16, 8>(d, r, plane, hist);
    else if (sh.red == 8 && sh.green == 16 && sh.blue == 24)
        luminanceAndHistogram<8, 16, 24>(d, r, plane, hist);
    else
        luminanceAndHistogram<0, 8, 16>(d, r, plane, hist);
}

// Edges: the 2x2 blocks at even offsets of the inner region, classified by the
// strongest of five filter responses. counts[0] counts weak edges, counts[1..5] the
// non-directional, horizontal, vertical, 45 and 135 degree ones. Counter is float, or an
// integer where every count stays below 2^24 and a float count would be exact too.
template <typename Counter>
void edgeBlocks(const float* plane, const innerRegion& r, Counter* counts)
{
    for (unsigned int y = 0; y + 1 < r.height; y += 2) {
        const float* top = plane + std::size_t(y) * r.width;
        const float* bottom = top + r.width;
        for (unsigned int x = 0; x + 1 < r.width; x += 2) {
            const float p00 = top[x], p01 = top[x + 1], p10 = bottom[x], p11 = bottom[x + 1];
            const float nd = 2.0f * (p00 - p01 - p10 + p11);
            const float ho = p00 + p01 - p10 - p11;
            const float ve = p00 + p10 - p01 - p11;
            const float d45 = 1.414f * (p00 - p11);
            const float d135 = 1.414f * (p01 - p10);
            const float n = nd * nd, h = ho * ho, v = ve * ve, d1 = d45 * d45, d2 = d135 * d135;

            float m = n;
            m = h > m ? h : m;
            m = v > m ? v : m;
            m = d1 > m ? d1 : m;
            m = d2 > m ? d2 : m;
            if (m == 0.0f)
                continue;
            if (m < imageImpl::m_T0) {
                counts[0] += 1;
                continue;
            }
            const float inv = 1.0f / m;
            // Near ties count in several components.
            counts[1] += Counter(n * inv > imageImpl::m_T1);
            counts[2] += Counter(h * inv > imageImpl::m_T2);
            counts[3] += Counter(v * inv > imageImpl::m_T2);
            counts[4] += Counter(d1 * inv > imageImpl::m_T2);
            counts[5] += Counter(d2 * inv > imageImpl::m_T2);
        }
    }
}

void edgeComponents(const float* plane, const innerRegion& r, float* edges)
{
    const std::uint64_t blocks = std::uint64_t(r.width / 2) * (r.height / 2);
    if (blocks < (1u << 24)) {
        std::uint32_t counts[imageImpl::m_NT] = {};
        edgeBlocks(plane, r, counts);
        for (int i = 0; i < imageImpl::m_NT; ++i)
            edges[i] = float(counts[i]);
    } else {
        for (int i = 0; i < imageImpl::m_NT; ++i)
            edges[i] = 0.0f;
        edgeBlocks(plane, r, edges);
    }
}

} // namespace

bool imageImpl::calculateFeatureData(const imageDescriptor& d)
{
    if (!d.pImage || !d.pPixels || d.width < 8 || d.height < 8)
        return false;
    image& record = *d.pImage;
    record.m_uFlags &= image::m_ValidFeatureDataMask;
    if (!record.m_pImpl)
        return false;

    featureRaster::colorSpace cs;
    if (!colorSpaceOf(d.pixelLayout, cs))
        return false;
    // Other alpha modes would measure no cells at all; refuse them rather than
    // produce a vector from whatever the measuring array held.
    if (d.alphaMode > APPLY_ALPHA)
        return false;
    if (!colorLayoutFeature(d, cs, record.m_pImpl->m_FeatureData))
        return false;
    if (!getEdgeAndColorHistogramm(d))
        return false;
    record.m_uFlags |= image::m_ValidFeatureDataFlag;
    return true;
}

bool imageImpl::getEdgeAndColorHistogramm(const imageDescriptor& d)
{
    layoutShifts shifts;
    if (!d.pImage || !d.pPixels || !d.pImage->m_pImpl || !shiftsOf(d.pixelLayout, shifts) ||
        d.width <= 2 || d.height <= 2)
        return false;
    float* feature = d.pImage->m_pImpl->m_FeatureData;

    // A border of a tenth of each side (plus one) is left out of the analysis.
    const unsigned int bx = unsigned(0.1 * d.width + 1.0);
    const unsigned int by = unsigned(0.1 * d.height + 1.0);
    const innerRegion inner{bx, by, d.width - 2 * bx, d.height - 2 * by};

    // Only the inner region is ever read back, so only it is stored.
    std::unique_ptr<float[]> plane(new (std::nothrow) float[std::size_t(inner.width) * inner.height]);
    if (!plane)
        return false;
    float hist[featureLayout::m_uHistogramLength] = {}; // [l][a][b]
    luminanceAndHistogram(d, shifts, inner, plane.get(), hist);
    for (unsigned int i = 0; i < featureLayout::m_uHistogramLength; ++i)
        feature[featureLayout::m_uHistogramStart + i] = hist[i];

    float* edges = feature + featureLayout::m_uEdgeStart;
    edgeComponents(plane.get(), inner, edges);
    for (int i = 0; i < m_NT; ++i)
        edges[i] *= 10.0f;

    const float s = 1.0f / float(double(inner.width) * double(inner.height));
    for (unsigned int c = featureLayout::m_uEdgeStart; c < featureLayout::m_uSize; ++c)
        feature[c] = float(std::pow(double(feature[c] * s), 0.4000000059604645));
    return true;
}

} // namespace lumetra
