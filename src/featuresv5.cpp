#include "src/featuresv5.h"

#include "src/imageerror.h"

#include <cstdint>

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
    return {unsigned(raster.alphaChannel()) * bits, unsigned(raster.redChannel()) * bits,
            unsigned(raster.greenChannel()) * bits, unsigned(raster.blueChannel()) * bits};
}

template <typename P, typename C, typename F>
C meanExtractorV5<P, C, F>::truncatedMean(F sum, F reciprocal)
{
    const F mean = sum * reciprocal;
    const F maxValue = F(imageV5<P, C>::maxChannelValue());
    if (!(mean > F(0)))
        return C(0);
    return mean >= maxValue ? imageV5<P, C>::maxChannelValue() : C(mean);
}

namespace {

// A float sum of channel bytes is exact, whatever the order, as long as every partial
// sum stays below 2^24; then an integer sum gives the same value much faster.
bool integerSumIsExact(unsigned long long count, unsigned int maxValue)
{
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
    return SkipTransparent ? count : w * h;
}

} // namespace

template <typename P, typename C, typename F>
void meanExtractorV5<P, C, F>::extract(imageV5<P, C>& raster, arrayV5<C>& out)
{
    const channelShifts s = checkedShifts(raster, out);
    const unsigned int mask = imageV5<P, C>::maxChannelValue();
    const unsigned int w = raster.width(), h = raster.height();
    F sumR = 0, sumG = 0, sumB = 0;
    if (integerSumIsExact(std::uint64_t(w) * h, mask)) {
        std::uint32_t r = 0, g = 0, b = 0;
        channelSums<std::uint32_t, false>(raster.pcFirstPixel(), w, h, raster.lineWrap(), s.alpha, s.red,
                                          s.green, s.blue, mask, r, g, b);
        sumR = F(r);
        sumG = F(g);
        sumB = F(b);
    } else {
        channelSums<F, false>(raster.pcFirstPixel(), w, h, raster.lineWrap(), s.alpha, s.red, s.green,
                              s.blue, mask, sumR, sumG, sumB);
    }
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
    if (count == 0)
        return false;
    const F reciprocal = F(1) / F(count);
    out[0] = truncatedMean(sumR, reciprocal);
    out[1] = truncatedMean(sumG, reciprocal);
    out[2] = truncatedMean(sumB, reciprocal);
    return true;
}

template <typename F>
void byteMeanExtractorV5<F>::setBgColor(const rgb<unsigned char>& c)
{
    if (c == this->m_BgColor)
        return;
    this->m_BgColor = c;
    calculateLUTs();
}

template <typename F>
void byteMeanExtractorV5<F>::calculateLUTs()
{
    const F inv255 = F(0.003921569);
    for (unsigned int a = 0; a < 256; ++a) {
        const F t = F(255 - a) * inv255;
        m_BgRedLut[a] = F(this->m_BgColor.red) * t;
        m_BgGreenLut[a] = F(this->m_BgColor.green) * t;
        m_BgBlueLut[a] = F(this->m_BgColor.blue) * t;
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
    const F reciprocal = F(1) / F(h * w);
    out[0] = base::truncatedMean(sumR, reciprocal);
    out[1] = base::truncatedMean(sumG, reciprocal);
    out[2] = base::truncatedMean(sumB, reciprocal);
}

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

template class meanExtractorV5<unsigned int, unsigned char, float>;
template class byteMeanExtractorV5<float>;
