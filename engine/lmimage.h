#ifndef LUMETRA_LMIMAGE_H
#define LUMETRA_LMIMAGE_H

#include "lmimagedescriptor.h"

#include <cstdint>
#include <memory>

namespace lumetra {

class imageImpl;

// The engine's image record: a feature vector and a flag word. Bits 0 and 1 belong
// to the engine; bits 2-31 are free for derived records.
class image {
public:
    static constexpr std::uint32_t m_ValidFeatureDataFlag = 1;
    static constexpr std::uint32_t m_ValidFeatureDataMask = ~m_ValidFeatureDataFlag;

    image();
    image(const image& rOther);
    image& operator=(const image& rOther);
    virtual ~image();

    bool featureDataValid() const { return (m_uFlags & m_ValidFeatureDataFlag) != 0; }
    const float* featureData() const;
    bool setFeatureData(unsigned int version, void* data);

    // Computes the vector of descriptor.pImage from the described pixels. A descriptor
    // without record or pixels, or with a side below 8, is refused before anything is
    // touched; otherwise the valid bit is cleared first and set again only on success.
    static bool calculateFeatureData(const imageDescriptor& descriptor);

    static unsigned int majorVersion();
    static unsigned int minorVersion();
    static unsigned int featureDataSize();
    static unsigned int featureDataByteSize();

    std::uint32_t m_uFlags = 0;

protected:
    float* mutableFeatureData();

    // The feature computation writes the vector of the record it is given.
    friend class imageImpl;

    std::unique_ptr<imageImpl> m_pImpl;
};

// Adds the map cell the sorter assigns.
class sortImage : public image {
public:
    sortImage() = default;
    sortImage(const sortImage&) = default;
    sortImage& operator=(const sortImage&) = default;

    unsigned int mapXPos() const { return m_uMapXPos; }
    unsigned int mapYPos() const { return m_uMapYPos; }

    std::uint32_t m_uMapXPos = 0;
    std::uint32_t m_uMapYPos = 0;
};

// Adds what the view controller needs to place and draw the image.
class controllerImage : public sortImage {
public:
    static constexpr std::uint32_t m_VisibleFlag = 2;
    static constexpr std::uint32_t m_VisibleMask = ~m_VisibleFlag;

    controllerImage() { m_uFlags |= m_VisibleFlag; }
    controllerImage(const controllerImage&) = default;
    controllerImage& operator=(const controllerImage&) = default;

    bool setWidth(unsigned int w);
    bool setHeight(unsigned int h);
    unsigned int width() const { return m_uWidth; }
    unsigned int height() const { return m_uHeight; }
    bool visible() const { return (m_uFlags & m_VisibleFlag) != 0; }

    std::int32_t m_iLeft = 0;
    std::int32_t m_iTop = 0;
    std::int32_t m_iRight = 0;
    std::int32_t m_iBottom = 0;
    std::uint32_t m_uWidth = 0;
    std::uint32_t m_uHeight = 0;
};

} // namespace lumetra

#endif
