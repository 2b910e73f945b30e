/*
 * Implements a raster in which one element of type P holds a whole pixel, so pointer steps, stride
 * and line wrap count pixels, not bytes. create lays out the buffer with its border and finishes
 * through setRoi, which derives the ROI pointer and wrap that copy depends on. The ROI stack
 * stores rectangles, and popRoi sends them back through setRoi. The channel queries look up a
 * table by the current colour space.
 */
#include "imagev5.h"

#include "imageerror.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

template <typename P, typename C>
const C imageV5<P, C>::m_MaxChannelValue = 255;
template <typename P, typename C>
const C imageV5<P, C>::m_MinChannelValue = 0;
template <typename P, typename C>
const unsigned int imageV5<P, C>::m_Channel1Shift = 8;
template <typename P, typename C>
const unsigned int imageV5<P, C>::m_Channel2Shift = 16;
template <typename P, typename C>
const unsigned int imageV5<P, C>::m_Channel3Shift = 24;
template <typename P, typename C>
const unsigned int imageV5<P, C>::m_uMaxWidth = 16384;
template <typename P, typename C>
const unsigned int imageV5<P, C>::m_uMaxHeight = 16384;
template <typename P, typename C>
const unsigned int imageV5<P, C>::m_uMaxBorderWidth = 10;

namespace {

// Byte index of alpha, red, green and blue for each colour space, -1 when unknown.
constexpr int m_ChannelIndex[5][4] = {
    {-1, -1, -1, -1}, // none
    {3, 2, 1, 0},     // ARGB
    {0, 3, 2, 1},     // RGBA
    {3, 0, 1, 2},     // ABGR
    {0, 1, 2, 3},     // BGRA
};

} // namespace

template <typename P, typename C>
imageV5<P, C>::~imageV5() = default;

template <typename P, typename C>
void imageV5<P, C>::create(unsigned int width, unsigned int height, unsigned int borderWidth, bool based,
                           P* data)
{
    if (m_bCreated)
        THROW_IMAGE_ERROR(imageError::AlreadyCreated);
    if (width == 0 || height == 0 || (based && !data))
        THROW_IMAGE_ERROR(imageError::BadParameter);
    if (width > m_uMaxWidth || height > m_uMaxHeight)
        THROW_IMAGE_ERROR(imageError::ImageTooBig);
    if (borderWidth > m_uMaxBorderWidth)
        THROW_IMAGE_ERROR(imageError::ImageBorderTooBig);

    // Computed as size_t, in pixels, with the border counted on both sides.
    const std::size_t strideLen = std::size_t(width) + 2 * borderWidth;
    if (based) {
        m_pAlloc = data;
    } else {
        // If allocation fails, m_bCreated is still false, so create can be tried again.
        m_pOwned.reset(new (std::nothrow) P[strideLen * (std::size_t(height) + 2 * borderWidth)]);
        if (!m_pOwned)
            THROW_IMAGE_ERROR(imageError::BadAlloc);
        m_pAlloc = m_pOwned.get();
    }
    m_bBased = based;
    m_uBorderWidth = borderWidth;
    // With width 100 and border 2 the stride is 104, so the first image pixel is element 104 * 2 +
    // 2 = 210.
    m_pFirst = m_pAlloc + strideLen * borderWidth + borderWidth;
    m_ImageRect = {0, 0, width, height};
    m_ColorSpace = none;
    // Must precede setRoi, which throws on an image not yet created and checks against
    // m_ImageRect.
    m_bCreated = true;
    setRoi(m_ImageRect);
}

template <typename P, typename C>
void imageV5<P, C>::copy(const imageV5& other)
{
    if (!m_bCreated || !other.m_bCreated)
        THROW_IMAGE_ERROR(imageError::ImageNotCreated);
    if (m_Roi.width != other.m_Roi.width || m_Roi.height != other.m_Roi.height)
        THROW_IMAGE_ERROR(imageError::ImageNotSameDim);
    if (m_pRoiFirst == other.m_pRoiFirst && stride() == other.stride())
        return; // the same pixels

    const std::size_t rowBytes = std::size_t(m_Roi.width) * sizeof(P);
    // A zero wrap on both sides means the ROI rows follow each other without gaps, so one move
    // covers them all.
    const bool wholeRows = m_uLineWrap == 0 && other.m_uLineWrap == 0;
    if (wholeRows) {
        std::memmove(m_pRoiFirst, other.m_pRoiFirst, rowBytes * m_Roi.height);
        return;
    }
    P* dst = m_pRoiFirst;
    const P* src = other.m_pRoiFirst;
    for (unsigned int y = 0; y < m_Roi.height; ++y) {
        // memmove, since the two images may wrap overlapping memory. The strides are applied
        // separately because borders and full widths may differ.
        std::memmove(dst, src, rowBytes);
        dst += stride();
        src += other.stride();
    }
}

template <typename P, typename C>
void imageV5<P, C>::destroy()
{
    *this = imageV5();
}

template <typename P, typename C>
void imageV5<P, C>::setColorSpace(colorSpace cs)
{
    // The value is used unchecked as a row index into m_ChannelIndex, so this range test keeps the
    // channel queries inside the table.
    if (cs < none || cs > BGRA)
        THROW_IMAGE_ERROR(imageError::BadColorSpace);
    m_ColorSpace = cs;
}

// The table numbers a name's letters from 3 down to 0: ARGB has alpha at 3 and blue at 0. imagev2
// counts the other way, with alpha at 0 for ARGB, so indices must not be exchanged between the
// classes. Before setColorSpace the result is -1.
template <typename P, typename C>
int imageV5<P, C>::alphaChannel() const
{
    return m_ChannelIndex[m_ColorSpace][0];
}

template <typename P, typename C>
int imageV5<P, C>::redChannel() const
{
    return m_ChannelIndex[m_ColorSpace][1];
}

template <typename P, typename C>
int imageV5<P, C>::greenChannel() const
{
    return m_ChannelIndex[m_ColorSpace][2];
}

template <typename P, typename C>
int imageV5<P, C>::blueChannel() const
{
    return m_ChannelIndex[m_ColorSpace][3];
}

template <typename P, typename C>
void imageV5<P, C>::setRoi(const rect<unsigned int>& r)
{
    setRoi(r.x, r.y, r.width, r.height);
}

template <typename P, typename C>
void imageV5<P, C>::setRoi(unsigned int x, unsigned int y, unsigned int width, unsigned int height)
{
    if (!m_bCreated)
        THROW_IMAGE_ERROR(imageError::ImageNotCreated);
    // 64-bit sums so that a huge width cannot wrap around and pass the check.
    const std::uint64_t right = std::uint64_t(x) + width;
    const std::uint64_t bottom = std::uint64_t(y) + height;
    if (width == 0 || height == 0 || x >= m_ImageRect.width || y >= m_ImageRect.height ||
        right > m_ImageRect.width || bottom > m_ImageRect.height)
        THROW_IMAGE_ERROR(imageError::BadRoi);

    // Assigned only after the checks, so a rejected rectangle leaves the previous ROI in force.
    m_Roi = {x, y, width, height};
    // With stride 104 and border 2, ROI origin (10, 5) is element 104 * 7 + 2 + 10 = 740; a width
    // of 40 then leaves a wrap of 64 pixels.
    m_pRoiFirst = m_pAlloc + std::size_t(stride()) * (m_uBorderWidth + y) + m_uBorderWidth + x;
    m_uLineWrap = stride() - width;
}

// Only the rectangle is saved; pointer and wrap are derived again when popRoi restores it, with
// the bounds checked against the image as it is then.
template <typename P, typename C>
void imageV5<P, C>::pushRoi()
{
    m_RoiStack.push_back(m_Roi);
}

template <typename P, typename C>
void imageV5<P, C>::popRoi()
{
    if (m_RoiStack.empty())
        THROW_IMAGE_ERROR(imageError::BadRoiStack);
    // Restore first: should that fail, the stack still holds the region.
    setRoi(m_RoiStack.back());
    m_RoiStack.pop_back();
}

// Goes through setRoi, so it throws ImageNotCreated before create.
template <typename P, typename C>
void imageV5<P, C>::disableRoi()
{
    setRoi(m_ImageRect);
}

template class imageV5<unsigned int, unsigned char>;
