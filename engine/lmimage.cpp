/*
 * Gives each image record its own heap-held imageImpl, so a copy duplicates the feature vector
 * together with the flags that say whether it is valid. The vector is filled from stored data or
 * computed by imageImpl, and either path sets the valid bit only on success.
 */
#include "lmimage.h"

#include "lmimageimpl.h"
#include "lmassert.h"

#include <cstring>

namespace lumetra {

image::image() : m_pImpl(std::make_unique<imageImpl>())
{
}

image::image(const image& rOther) : m_uFlags(rOther.m_uFlags)
{
    LM_ASSERT(rOther.m_pImpl);
    m_pImpl = std::make_unique<imageImpl>(*rOther.m_pImpl);
}

image& image::operator=(const image& rOther)
{
    if (this == &rOther)
        return *this;
    LM_ASSERT(m_pImpl);
    LM_ASSERT(rOther.m_pImpl);
    // The existing imageImpl is overwritten, not replaced, so pointers from featureData() stay
    // usable.
    m_uFlags = rOther.m_uFlags;
    *m_pImpl = *rOther.m_pImpl;
    return *this;
}

// Defaulted here because unique_ptr needs the complete imageImpl to delete it.
image::~image() = default;

const float* image::featureData() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->m_FeatureData;
}

float* image::mutableFeatureData()
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->m_FeatureData;
}

bool image::setFeatureData(unsigned int version, void* data)
{
    LM_ASSERT(m_pImpl);
    // Cleared before the checks: a refused call leaves the old floats in place but marked invalid.
    m_uFlags &= m_ValidFeatureDataMask;
    if (version != imageImpl::m_uMajorVersion || !data)
        return false;
    std::memcpy(m_pImpl->m_FeatureData, data, sizeof(m_pImpl->m_FeatureData));
    m_uFlags |= m_ValidFeatureDataFlag;
    return true;
}

bool image::calculateFeatureData(const imageDescriptor& descriptor)
{
    return imageImpl::calculateFeatureData(descriptor);
}

unsigned int image::majorVersion()
{
    return imageImpl::m_uMajorVersion;
}

unsigned int image::minorVersion()
{
    return imageImpl::m_uMinorVersion;
}

unsigned int image::featureDataSize()
{
    return imageImpl::m_uFeatureDataSize;
}

unsigned int image::featureDataByteSize()
{
    return imageImpl::m_uFeatureDataSize * sizeof(float);
}

bool controllerImage::setWidth(unsigned int w)
{
    // 7 is refused and the previous width stays; 8 is accepted.
    if (w < 8)
        return false;
    m_uWidth = w;
    return true;
}

bool controllerImage::setHeight(unsigned int h)
{
    if (h < 8)
        return false;
    m_uHeight = h;
    return true;
}

} // namespace lumetra
