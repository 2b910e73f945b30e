#ifndef LUMETRA_LMIMAGEIMPL_H
#define LUMETRA_LMIMAGEIMPL_H

#include "lmfeaturelayout.h"
#include "lmimagedescriptor.h"

namespace lumetra {

// The feature vector of one image record: 99 single-precision floats, format 2.0,
// laid out as featureLayout says.
// It starts zeroed: records are streamed to cache files whether their vector is
// valid or not, and uninitialised heap bytes must never reach the user's disk.
class imageImpl {
public:
    static constexpr unsigned int m_uMajorVersion = 2;
    static constexpr unsigned int m_uMinorVersion = 0;
    static constexpr unsigned int m_uFeatureDataSize = featureLayout::m_uSize;

    // Constants of the histogram and edge computation.
    static constexpr int m_Delta = 52;    // width of a chroma bin
    static constexpr int m_Steps = int(featureLayout::m_uHistogramChromaBins); // chroma bins per axis
    static constexpr int m_DeltaL = 86;   // width of a luminance bin
    static constexpr int m_StepsL = int(featureLayout::m_uHistogramLuminanceBins); // luminance bins
    static constexpr int m_Range = 260;   // chroma coordinate range after the offset
    static constexpr int m_Range2 = 130;  // chroma offset
    static constexpr int m_RangeL = 258;  // luminance range
    static constexpr int m_RangeL2 = 129; // half of it
    static constexpr int m_NT = int(featureLayout::m_uEdgeLength); // edge components
    static constexpr float m_T0 = 280.0f; // squared response below which an edge is weak
    static constexpr float m_T1 = 0.68f;  // share the non-directional response must exceed
    static constexpr float m_T2 = 0.98f;  // share a directional response must exceed

    // Fills all 99 components of d.pImage's vector and marks it valid; true on success.
    static bool calculateFeatureData(const imageDescriptor& d);
    // Fills components 18-98; leaves the valid bit alone.
    static bool getEdgeAndColorHistogramm(const imageDescriptor& d);

    float m_FeatureData[m_uFeatureDataSize] = {};
};

} // namespace lumetra

#endif
