#ifndef LUMETRA_LMFEATURELAYOUT_H
#define LUMETRA_LMFEATURELAYOUT_H

namespace lumetra {

// Where each part of an image's feature vector (format 2.0) lies. Every user of the
// vector takes its sizes and offsets from here: the records and their computation,
// the map, the searchers and the thumbnail stream.
//
//   0-17   colour layout: six DCT coefficients of Y, Cr and Cb, interleaved
//   18-23  edges: weak, non-directional, horizontal, vertical, 45 and 135 degrees
//   24-98  soft colour histogram, bin 24 + 25*l + 5*a + b
struct featureLayout {
    static constexpr unsigned int m_uColorLayoutStart = 0;
    static constexpr unsigned int m_uColorLayoutCoefficients = 6; // per channel
    static constexpr unsigned int m_uColorLayoutChannels = 3;
    static constexpr unsigned int m_uColorLayoutLength = m_uColorLayoutCoefficients * m_uColorLayoutChannels;

    static constexpr unsigned int m_uEdgeStart = m_uColorLayoutStart + m_uColorLayoutLength;
    static constexpr unsigned int m_uEdgeLength = 6;

    static constexpr unsigned int m_uHistogramStart = m_uEdgeStart + m_uEdgeLength;
    static constexpr unsigned int m_uHistogramLuminanceBins = 3;
    static constexpr unsigned int m_uHistogramChromaBins = 5; // per chroma axis (a and b)
    static constexpr unsigned int m_uHistogramLength =
        m_uHistogramLuminanceBins * m_uHistogramChromaBins * m_uHistogramChromaBins;

    static constexpr unsigned int m_uSize = m_uHistogramStart + m_uHistogramLength;
};

static_assert(featureLayout::m_uEdgeStart == 18 && featureLayout::m_uHistogramStart == 24 &&
                  featureLayout::m_uSize == 99,
              "the stored vectors and the tools that read them rely on this layout");

} // namespace lumetra

#endif
