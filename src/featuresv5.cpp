/*
 * Averages the red, green and blue bytes of a raster's region in three ways: plain, without fully
 * transparent pixels, or blended over a background colour. Each loop first has checkedShifts
 * validate the arguments and turn channel positions into bit shifts, then sums the rows, and
 * passes the sums with the reciprocal of the pixel count to truncatedMean. The two unblended
 * methods switch to integer sums for regions small enough that the float result is the same.
 * Blending reads tables derived from the background colour, so they have to be rebuilt whenever
 * that colour changes.
 */
#include "featuresv5.h"

#include "imageerror.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Runs before any pixel is read or any output written, so a rejected call leaves out as it was.
// The output is not resized here: the caller supplies the three entries.
template <typename P, typename C, typename F>
typename meanExtractorV5<P, C, F>::channelShifts
meanExtractorV5<P, C, F>::checkedShifts(const imageV5<P, C>& raster, const arrayV5<C>& out)
{
    if (!raster.created())
        THROW_IMAGE_ERROR(imageError::ImageNotCreated);
    if (raster.width() < 1 || raster.height() < 1)
        THROW_IMAGE_ERROR(imageError::ImageBadSize);
    if (out.size() != 3)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    // Without a colour space there are no channel positions to read.
    if (raster.redChannel() < 0)
        THROW_IMAGE_ERROR(imageError::BadColorSpace);
    const unsigned int bits = imageV5<P, C>::channelBitDepth();
    // A position counts channels from the low end of the pixel word, so with 8-bit channels
    // position 2 becomes a shift of 16.
    return {unsigned(raster.alphaChannel()) * bits, unsigned(raster.redChannel()) * bits,
            unsigned(raster.greenChannel()) * bits, unsigned(raster.blueChannel()) * bits};
}

template <typename P, typename C, typename F>
C meanExtractorV5<P, C, F>::truncatedMean(F sum, F reciprocal)
{
    const F mean = sum * reciprocal;
    const F maxValue = F(imageV5<P, C>::maxChannelValue());
    // Written as a negated comparison so that a NaN also ends up as 0, along with zero and
    // negative means.
    if (!(mean > F(0)))
        return C(0);
    // The limit is tested before the conversion because rounding in the reciprocal can lift a
    // full-scale mean slightly above the maximum, and converting an out-of-range float is
    // undefined. Below it the fraction is dropped: 127.9 gives 127.
    return mean >= maxValue ? imageV5<P, C>::maxChannelValue() : C(mean);
}

namespace {

// A float sum of channel bytes is exact, whatever the order, as long as every partial
// sum stays below 2^24; then an integer sum gives the same value much faster.
bool integerSumIsExact(unsigned long long count, unsigned int maxValue)
{
    // For bytes the limit is 65793 pixels, since 65793 * 255 is 16777215, one below 2^24. A 256 x
    // 256 region therefore qualifies.
    return count * maxValue < (1ull << 24);
}

// Sums of the three channels over the region, in pixel order, for the pixels whose
// alpha passes the filter; S is the accumulator type (F, or an integer when exact).
template <typename S, bool SkipTransparent, typename P>
unsigned int channelSums(const P* p, unsigned int w, unsigned int h, unsigned int wrap, unsigned int shiftA,
                         unsigned int shiftR, unsigned int shiftG, unsigned int shiftB, unsigned int mask,
                         S& sumR, S& sumG, S& sumB)
{
    unsigned int count = 0;
    // The inner loop has already moved p past the row's w pixels, so only wrap, counted in pixels,
    // is left to skip.
    for (unsigned int y = 0; y < h; ++y, p += wrap) {
        for (unsigned int x = 0; x < w; ++x, ++p) {
            const P v = *p;
            if (SkipTransparent) {
                if (((v >> shiftA) & mask) == 0)
                    continue;
                ++count;
            }
            sumR += S((v >> shiftR) & mask);
            sumG += S((v >> shiftG) & mask);
            sumB += S((v >> shiftB) & mask);
        }
    }
    // Without the filter nothing was counted in the loop, and the whole area is the count.
    return SkipTransparent ? count : w * h;
}

// Exact sums of the four bytes of every pixel of the region (32-bit pixels). Two
// 16-bit lanes per word add up bytes 0 and 2, and bytes 1 and 3, of up to 256 pixels
// before they could overflow; then the lanes are emptied into the totals.
void byteSums(const std::uint32_t* p, unsigned int w, unsigned int h, unsigned int wrap, std::uint64_t* totals)
{
    // Here p stays at the row start while x indexes into it, so the step to the next row is w +
    // wrap, not wrap alone as in channelSums.
    for (unsigned int y = 0; y < h; ++y, p += w + wrap) {
        for (unsigned int x = 0; x < w;) {
            // 256 pixels of 255 add up to 65280, which still fits a 16-bit lane; a much longer run
            // would carry into the neighbouring lane and corrupt both sums.
            const unsigned int n = w - x < 256 ? w - x : 256;
            std::uint32_t even = 0, odd = 0;
            unsigned int i = 0;
#if defined(__SSE2__)
            // Four pixels a step, the same lanes in each 32-bit part; integer sums are
            // exact in any order.
            __m128i evenV = _mm_setzero_si128(), oddV = _mm_setzero_si128();
            const __m128i mask = _mm_set1_epi32(0x00FF00FF);
            for (; i + 4 <= n; i += 4) {
                // Unaligned load, because a region's row can start at any pixel.
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + i));
                evenV = _mm_add_epi32(evenV, _mm_and_si128(v, mask));
                // Shifting right by 8 brings bytes 1 and 3 to where the mask keeps bytes 0 and 2.
                // The pixel 0x04030201 adds 0x00030001 to the even lanes and 0x00040002 to the odd
                // ones.
                oddV = _mm_add_epi32(oddV, _mm_and_si128(_mm_srli_epi32(v, 8), mask));
            }
            alignas(16) std::uint32_t e[4], o[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(e), evenV);
            _mm_store_si128(reinterpret_cast<__m128i*>(o), oddV);
            // Totals are indexed by byte position from the low end of the word, so the upper half
            // of an even lane pair belongs to byte 2 and that of an odd pair to byte 3.
            for (int k = 0; k < 4; ++k) {
                totals[0] += e[k] & 0xFFFFu;
                totals[2] += e[k] >> 16;
                totals[1] += o[k] & 0xFFFFu;
                totals[3] += o[k] >> 16;
            }
#endif
            // Takes the up to three pixels left over by the vector loop, or the whole run when
            // SSE2 is not available.
            for (; i < n; ++i) {
                const std::uint32_t v = p[x + i];
                even += v & 0x00FF00FFu;
                odd += (v >> 8) & 0x00FF00FFu;
            }
            totals[0] += even & 0xFFFFu;
            totals[2] += even >> 16;
            totals[1] += odd & 0xFFFFu;
            totals[3] += odd >> 16;
            x += n;
        }
    }
}

} // namespace

template <typename P, typename C, typename F>
void meanExtractorV5<P, C, F>::extract(imageV5<P, C>& raster, arrayV5<C>& out)
{
    const channelShifts s = checkedShifts(raster, out);
    const unsigned int mask = imageV5<P, C>::maxChannelValue();
    const unsigned int w = raster.width(), h = raster.height();
    F sumR = 0, sumG = 0, sumB = 0;
    // The width is widened first so that the product cannot wrap in 32 bits and make a huge region
    // look small.
    if (integerSumIsExact(std::uint64_t(w) * h, mask)) {
        std::uint64_t totals[4] = {0, 0, 0, 0};
        byteSums(raster.pcFirstPixel(), w, h, raster.lineWrap(), totals);
        const unsigned int bits = imageV5<P, C>::channelBitDepth();
        // Dividing the shift by the channel width gives back the byte index into totals: a shift
        // of 16 selects totals[2].
        sumR = F(totals[s.red / bits]);
        sumG = F(totals[s.green / bits]);
        sumB = F(totals[s.blue / bits]);
    } else {
        channelSums<F, false>(raster.pcFirstPixel(), w, h, raster.lineWrap(), s.alpha, s.red, s.green,
                              s.blue, mask, sumR, sumG, sumB);
    }
    // Keep the multiplication by a reciprocal: dividing the sum directly can round differently,
    // and truncation may turn that into another byte value.
    const F reciprocal = F(1) / F(h * w);
    out[0] = truncatedMean(sumR, reciprocal);
    out[1] = truncatedMean(sumG, reciprocal);
    out[2] = truncatedMean(sumB, reciprocal);
}

template <typename P, typename C, typename F>
bool meanExtractorV5<P, C, F>::extractSkipAlpha(imageV5<P, C>& raster, arrayV5<C>& out)
{
    const channelShifts s = checkedShifts(raster, out);
    const unsigned int mask = imageV5<P, C>::maxChannelValue();
    const unsigned int w = raster.width(), h = raster.height();
    F sumR = 0, sumG = 0, sumB = 0;
    unsigned int count = 0;
    // Tests the full area although transparent pixels will be skipped; fewer pixels only make the
    // sums smaller, so the bound still holds and 32-bit accumulators are enough.
    if (integerSumIsExact(std::uint64_t(w) * h, mask)) {
        std::uint32_t r = 0, g = 0, b = 0;
        count = channelSums<std::uint32_t, true>(raster.pcFirstPixel(), w, h, raster.lineWrap(), s.alpha,
                                                 s.red, s.green, s.blue, mask, r, g, b);
        sumR = F(r);
        sumG = F(g);
        sumB = F(b);
    } else {
        count = channelSums<F, true>(raster.pcFirstPixel(), w, h, raster.lineWrap(), s.alpha, s.red,
                                     s.green, s.blue, mask, sumR, sumG, sumB);
    }
    // Leaves before out is touched and before the count is used as a divisor.
    if (count == 0)
        return false;
    const F reciprocal = F(1) / F(count);
    out[0] = truncatedMean(sumR, reciprocal);
    out[1] = truncatedMean(sumG, reciprocal);
    out[2] = truncatedMean(sumB, reciprocal);
    return true;
}

// The colour has to be set through this method for blending: the base class's setBgColor stores
// the colour without rebuilding the tables. An equal colour can return early because the
// constructor has already built them once.
template <typename F>
void byteMeanExtractorV5<F>::setBgColor(const rgb<unsigned char>& c)
{
    if (c == this->m_BgColor)
        return;
    this->m_BgColor = c;
    calculateLUTs();
}

// Fills the tables so that blending a channel takes one multiplication and one addition. For alpha
// 51, t is about 0.8 and the opacity about 0.2: a background red of 100 contributes 80, a pixel
// red of 200 contributes 40, and the blend is about 120.
template <typename F>
void byteMeanExtractorV5<F>::calculateLUTs()
{
    const F inv255 = F(0.003921569);
    for (unsigned int a = 0; a < 256; ++a) {
        const F t = F(255 - a) * inv255;
        m_BgRedLut[a] = F(this->m_BgColor.red) * t;
        m_BgGreenLut[a] = F(this->m_BgColor.green) * t;
        m_BgBlueLut[a] = F(this->m_BgColor.blue) * t;
        // Taken as 1 - t rather than from a directly, so that the two weights complement each
        // other. At alpha 255, t is exactly 0 and the pixel counts in full.
        m_AlphaLut[a] = F(1) - t;
    }
}

template <typename F>
void byteMeanExtractorV5<F>::extractApplyAlpha(imageV5<unsigned int, unsigned char>& raster,
                                               arrayV5<unsigned char>& out)
{
    // Over black the background terms are all 0, so the cheaper loop gives the same sums.
    if (this->m_BgColor == rgb<unsigned char>{}) {
        extractApplyAlphaBlackBG(raster, out);
        return;
    }
    const typename base::channelShifts s = base::checkedShifts(raster, out);
    F sumR = 0, sumG = 0, sumB = 0;
    const unsigned int* p = raster.pcFirstPixel();
    const unsigned int w = raster.width(), h = raster.height(), wrap = raster.lineWrap();
    // The terms are fractions, so the integer shortcut of extract does not apply, and the order of
    // additions affects the rounded sum.
    for (unsigned int y = 0; y < h; ++y, p += wrap) {
        for (unsigned int x = 0; x < w; ++x, ++p) {
            const unsigned int v = *p;
            const unsigned int a = (v >> s.alpha) & 0xFFu;
            const F opacity = m_AlphaLut[a];
            sumR += F((v >> s.red) & 0xFFu) * opacity + m_BgRedLut[a];
            sumG += F((v >> s.green) & 0xFFu) * opacity + m_BgGreenLut[a];
            sumB += F((v >> s.blue) & 0xFFu) * opacity + m_BgBlueLut[a];
        }
    }
    // Transparent pixels count too, since they contribute the background colour.
    const F reciprocal = F(1) / F(h * w);
    out[0] = base::truncatedMean(sumR, reciprocal);
    out[1] = base::truncatedMean(sumG, reciprocal);
    out[2] = base::truncatedMean(sumB, reciprocal);
}

// Ignores the background colour that is set and uses only m_AlphaLut, which does not depend on it.
// Transparent pixels add next to nothing but still count in the divisor, so they darken the mean,
// unlike in extractSkipAlpha.
template <typename F>
void byteMeanExtractorV5<F>::extractApplyAlphaBlackBG(imageV5<unsigned int, unsigned char>& raster,
                                                      arrayV5<unsigned char>& out)
{
    const typename base::channelShifts s = base::checkedShifts(raster, out);
    F sumR = 0, sumG = 0, sumB = 0;
    const unsigned int* p = raster.pcFirstPixel();
    const unsigned int w = raster.width(), h = raster.height(), wrap = raster.lineWrap();
    for (unsigned int y = 0; y < h; ++y, p += wrap) {
        for (unsigned int x = 0; x < w; ++x, ++p) {
            const unsigned int v = *p;
            const F opacity = m_AlphaLut[(v >> s.alpha) & 0xFFu];
            sumR += F((v >> s.red) & 0xFFu) * opacity;
            sumG += F((v >> s.green) & 0xFFu) * opacity;
            sumB += F((v >> s.blue) & 0xFFu) * opacity;
        }
    }
    const F reciprocal = F(1) / F(h * w);
    out[0] = base::truncatedMean(sumR, reciprocal);
    out[1] = base::truncatedMean(sumG, reciprocal);
    out[2] = base::truncatedMean(sumB, reciprocal);
}

// The definitions live in this source file, so another combination of types needs its own
// instantiation here and a matching extern declaration in the header.
template class meanExtractorV5<unsigned int, unsigned char, float>;
template class byteMeanExtractorV5<float>;
