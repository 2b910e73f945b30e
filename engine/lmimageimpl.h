#ifndef LUMETRA_LMIMAGEIMPL_H
#define LUMETRA_LMIMAGEIMPL_H

namespace lumetra {

// The feature vector of one image record: 99 single-precision floats, format 2.0.
// It starts zeroed: records are streamed to cache files whether their vector is
// valid or not, and uninitialised heap bytes must never reach the user's disk.
class imageImpl {
public:
    static constexpr unsigned int m_uMajorVersion = 2;
    static constexpr unsigned int m_uMinorVersion = 0;
    static constexpr unsigned int m_uFeatureDataSize = 99;

    float m_FeatureData[m_uFeatureDataSize] = {};
};

} // namespace lumetra

#endif
