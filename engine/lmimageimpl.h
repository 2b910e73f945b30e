#ifndef LUMETRA_LMIMAGEIMPL_H
#define LUMETRA_LMIMAGEIMPL_H

#include "lmimagedescriptor.h"

namespace lumetra {

// The feature vector of one image record: 99 single-precision floats, format 2.0.
// It starts zeroed: records are streamed to cache files whether their vector is
// valid or not, and uninitialised heap bytes must never reach the user's disk.
//
// Layout: 0-17 colour layout (six DCT coefficients of Y, Cr, Cb interleaved),
// 18 weak edges, 19-23 non-directional, horizontal, vertical, 45 and 135 degree edges,
// 24-98 the soft colour histogram, 24 + 25*l + 5*a + b.
class imageImpl {
public:
    static constexpr unsigned int m_uMajorVersion = 2;
    static constexpr unsigned int m_uMinorVersion = 0;
    static constexpr unsigned int m_uFeatureDataSize = 99;

    // Constants of the histogram and edge computation.
    static constexpr int delta = 52;    // width of a chroma bin
    static constexpr int steps = 5;     // chroma bins per axis
    static constexpr int deltaL = 86;   // width of a luminance bin
    static constexpr int stepsL = 3;    // luminance bins
    static constexpr int range = 260;   // chroma coordinate range after the offset
    static constexpr int range2 = 130;  // chroma offset
    static constexpr int rangeL = 258;  // luminance range
    static constexpr int rangeL2 = 129; // half of it
    static constexpr int nT = 6;        // edge components 18-23
    static constexpr float T0 = 280.0f; // squared response below which an edge is weak
    static constexpr float T1 = 0.68f;  // share the non-directional response must exceed
    static constexpr float T2 = 0.98f;  // share a directional response must exceed

    // Fills all 99 components of d.pImage's vector and marks it valid; true on success.
    static bool calculateFeatureData(const imageDescriptor& d);
    // Fills components 18-98; leaves the valid bit alone.
    static bool getEdgeAndColorHistogramm(const imageDescriptor& d);

    float m_FeatureData[m_uFeatureDataSize] = {};
};

} // namespace lumetra

#endif
