#ifndef TAVELIN_FEATURESV5_H
#define TAVELIN_FEATURESV5_H

#include "arrayv5.h"
#include "imagev5.h"
#include "rgb.h"

// The mean colour of a raster's region of interest, written as red, green, blue bytes
// into an array of exactly three entries. Sums are taken in F, row by row in pixel
// order, and the mean is sum * (1 / count) truncated towards zero: the feature vectors
// stored in cache files depend on this exact arithmetic.
template <typename P, typename C, typename F>
class meanExtractorV5 {
public:
    void setBgColor(const rgb<C>& c) { m_BgColor = c; }
    const rgb<C>& bgColor() const { return m_BgColor; }

    // Plain mean; alpha is ignored.
    void extract(imageV5<P, C>& raster, arrayV5<C>& out);
    // Mean over the pixels whose alpha is not 0; false, out unchanged, if there are none.
    bool extractSkipAlpha(imageV5<P, C>& raster, arrayV5<C>& out);

protected:
    // Byte positions of the channels, from the raster's colour space.
    struct channelShifts {
        unsigned int alpha, red, green, blue;
    };
    static channelShifts checkedShifts(const imageV5<P, C>& raster, const arrayV5<C>& out);
    static C truncatedMean(F sum, F reciprocal);

    rgb<C> m_BgColor;
};

// The byte raster's mean extractor, with lookup tables indexed by the alpha byte for
// blending over a background colour.
template <typename F>
class byteMeanExtractorV5 : public meanExtractorV5<unsigned int, unsigned char, F> {
    using base = meanExtractorV5<unsigned int, unsigned char, F>;

public:
    byteMeanExtractorV5() { calculateLUTs(); }

    // Rebuilds the tables only when the colour really changes.
    void setBgColor(const rgb<unsigned char>& c);

    // Mean of the pixels blended over the background colour.
    void extractApplyAlpha(imageV5<unsigned int, unsigned char>& raster, arrayV5<unsigned char>& out);
    // The same over black.
    void extractApplyAlphaBlackBG(imageV5<unsigned int, unsigned char>& raster,
                                  arrayV5<unsigned char>& out);

    const F* bgRedLut() const { return m_BgRedLut; }
    const F* bgGreenLut() const { return m_BgGreenLut; }
    const F* bgBlueLut() const { return m_BgBlueLut; }
    const F* alphaLut() const { return m_AlphaLut; }

private:
    void calculateLUTs();

    F m_BgRedLut[256];
    F m_BgGreenLut[256];
    F m_BgBlueLut[256];
    F m_AlphaLut[256];
};

extern template class meanExtractorV5<unsigned int, unsigned char, float>;
extern template class byteMeanExtractorV5<float>;

#endif
