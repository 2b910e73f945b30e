/*
 * Implements an interleaved raster whose pixel operations work through a region of interest.
 * create sizes or adopts the buffer, and applyRoi then derives the ROI's first pixel and line
 * wrap, so a change of ROI has to go through it to keep both in step. fill, fillCompared and copy
 * walk the ROI and write primary bytes only, while fillBorders and extendToBorders ignore the ROI
 * and work from the whole image. The channel setters move the split between pre, primary and post
 * bytes without touching pixels.
 */
#include "imagev2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

template <typename T>
std::atomic<unsigned int> imagev2<T>::m_uId{0};

template <typename T>
imagev2<T>::imagev2()
{
    unsigned int current = m_uId.load();
    // A failed exchange reloads current, so the limit is tested again on each retry. A plain
    // increment could wrap the counter to 0 when several threads reach the limit together.
    do {
        if (current == m_uMaxId)
            THROW_IMAGE_ERROR(imageError::ImageIdExceed);
    } while (!m_uId.compare_exchange_weak(current, current + 1));
}

template <typename T>
imagev2<T>::~imagev2() = default;

template <typename T>
void imagev2<T>::requireCreated() const
{
    if (!m_bCreated)
        THROW_IMAGE_ERROR(imageError::ImageNotCreated);
}

template <typename T>
void imagev2<T>::create(unsigned int width, unsigned int height, unsigned int channels, unsigned int border,
                        unsigned int pre, unsigned int post, bool based, T* data)
{
    if (m_bCreated)
        THROW_IMAGE_ERROR(imageError::AlreadyCreated);
    if (width == 0 || height == 0 || channels == 0 || (based && !data))
        THROW_IMAGE_ERROR(imageError::BadParameter);
    if (width > m_uMaxWidth || height > m_uMaxHeight)
        THROW_IMAGE_ERROR(imageError::ImageTooBig);
    if (border > m_uMaxBorderWidth)
        THROW_IMAGE_ERROR(imageError::ImageBorderTooBig);
    // Summed in 64 bits because pre and post are unbounded here and could wrap an unsigned int.
    const std::uint64_t total = std::uint64_t(channels) + pre + post;
    if (total > std::numeric_limits<unsigned int>::max())
        THROW_IMAGE_ERROR(imageError::BadParameter);

    const std::uint64_t lineBytes = (std::uint64_t(width) + 2 * border) * total;
    const std::uint64_t rows = std::uint64_t(height) + 2 * border;
    T* buffer = data;
    if (!based) {
        // Sides are at most 16404 pixels, so only the channel count can overflow this.
        if (lineBytes > std::numeric_limits<std::size_t>::max() / rows)
            THROW_IMAGE_ERROR(imageError::BadAlloc);
        buffer = new (std::nothrow) T[std::size_t(lineBytes * rows)];
        // The nothrow form returns null on failure, which becomes an imageError instead of
        // std::bad_alloc.
        if (!buffer)
            THROW_IMAGE_ERROR(imageError::BadAlloc);
    }

    // Fields change only from here on, after the last check that can throw, so a failed create
    // leaves the image not created and the buffer cannot leak.
    m_bCreated = true;
    m_bBased = based;
    m_pBuffer = buffer;
    if (!based)
        m_pOwnedBuffer.reset(buffer);
    m_uChannels = static_cast<unsigned int>(total);
    m_uPrimChannels = channels;
    m_uPreChannels = pre;
    m_uPostChannels = post;
    // Four channels give NOSPACE, since their order is ambiguous; callers must use setColorSpace
    // before the colour index methods return anything but -1.
    m_ColorSpace = channels == 1 ? GREY : channels == 3 ? RGB : NOSPACE;
    m_uBorderWidth = border;
    m_ImageRect = {0, 0, width, height};
    // Skips border full lines plus border pixels. With width 100, border 2 and 3 channels a line
    // has 104 pixels, so the offset is 2 * 105 * 3 = 630 bytes. fullLinePixels reads the border
    // width and image rectangle, so both must be set first.
    m_pFirstPixel = m_pBuffer + std::size_t(border) * (fullLinePixels() + 1) * m_uChannels;
    applyRoi(m_ImageRect);
}

// The move assignment replaces the owning pointer, which frees an owned buffer; a based one is
// left alone. The blank constructor takes no id, so this works even when the counter is exhausted.
template <typename T>
void imagev2<T>::destroy()
{
    *this = imagev2(blank{});
}

template <typename T>
void imagev2<T>::reset()
{
    // The buffer is forgotten, not freed: whoever holds it now owns it.
    (void)m_pOwnedBuffer.release();
    *this = imagev2(blank{});
}

template <typename T>
void imagev2<T>::take(imagev2& other)
{
    // Without this test the destroy call below would wipe the image itself.
    if (&other == this)
        return;
    *this = std::move(other);
    // The defaulted move copies raw pointers and flags, so other would still look created and
    // point into a buffer it no longer holds.
    other.destroy();
}

// The primary count absorbs the change and must stay at least 1. Order matters when both ends
// move: going from pre 0, post 1 to pre 3, post 0 on a 4-byte pixel needs setPostChannels(0)
// first, because pre 3 with post 1 would leave no primary byte and throws.
template <typename T>
void imagev2<T>::setPreChannels(unsigned int n)
{
    requireCreated();
    if (n >= m_uChannels - m_uPostChannels)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    m_uPreChannels = n;
    m_uPrimChannels = m_uChannels - n - m_uPostChannels;
}

template <typename T>
void imagev2<T>::setPostChannels(unsigned int n)
{
    requireCreated();
    if (n >= m_uChannels - m_uPreChannels)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    m_uPostChannels = n;
    m_uPrimChannels = m_uChannels - n - m_uPreChannels;
}

// Saves the three counts only; the colour space is not part of the saved layout.
template <typename T>
void imagev2<T>::pushChannelLayout()
{
    m_stackChannelLayout.push_back(getChannelLayout());
}

template <typename T>
void imagev2<T>::popChannelLayout()
{
    if (m_stackChannelLayout.empty())
        THROW_IMAGE_ERROR(imageError::BadChannelLayoutStack);
    // All three counts are restored together, which avoids the order dependence of the two
    // setters.
    const channelLayout l = m_stackChannelLayout.back();
    m_stackChannelLayout.pop_back();
    m_uPreChannels = l.pre;
    m_uPrimChannels = l.prim;
    m_uPostChannels = l.post;
}

template <typename T>
void imagev2<T>::applyRoi(const rect<unsigned int>& roi)
{
    m_Roi = roi;
    // disableRoi and popRoi get here without a created check, so the first pixel may still be
    // null.
    m_pRoiFirstPixel = m_pFirstPixel ? m_pFirstPixel + pixelOffset(roi.x, roi.y) : nullptr;
    // Counted in bytes: a 40-pixel ROI in a 104-pixel line with 3 channels wraps by 64 * 3 = 192.
    m_uLineWrap = (fullLinePixels() - roi.width) * m_uChannels;
}

template <typename T>
void imagev2<T>::setRoi(unsigned int x, unsigned int y, unsigned int width, unsigned int height)
{
    requireCreated();
    // x and y are tested first so that the subtractions cannot wrap, and no sum is formed that
    // could overflow.
    if (width == 0 || height == 0 || x >= m_ImageRect.width || y >= m_ImageRect.height ||
        width > m_ImageRect.width - x || height > m_ImageRect.height - y)
        THROW_IMAGE_ERROR(imageError::BadRoi);
    applyRoi({x, y, width, height});
}

template <typename T>
void imagev2<T>::setClippedRoi(const rect<int>& roi)
{
    requireCreated();
    // Widened to 64 bits so that x + w cannot overflow an int. For an image 100 wide, x = -10 and
    // w = 50 give left 0 and right 40, hence a ROI of width 40. A rectangle that misses the image
    // throws instead of giving an empty ROI.
    const std::int64_t x = roi.x, y = roi.y, w = roi.width, h = roi.height;
    const std::int64_t iw = m_ImageRect.width, ih = m_ImageRect.height;
    if (x >= iw || y >= ih || w <= 0 || h <= 0 || x + w <= 0 || y + h <= 0)
        THROW_IMAGE_ERROR(imageError::BadRoi);
    const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min(x + w, iw), bottom = std::min(y + h, ih);
    applyRoi({unsigned(left), unsigned(top), unsigned(right - left), unsigned(bottom - top)});
}

template <typename T>
void imagev2<T>::disableRoi()
{
    applyRoi(m_ImageRect);
}

template <typename T>
void imagev2<T>::pushRoi()
{
    m_stackRoi.push_back(m_Roi);
}

template <typename T>
void imagev2<T>::popRoi()
{
    if (m_stackRoi.empty())
        THROW_IMAGE_ERROR(imageError::BadRoiStack);
    // applyRoi copies the rectangle before pop_back invalidates the reference.
    applyRoi(m_stackRoi.back());
    m_stackRoi.pop_back();
}

namespace {

// Writes the prim bytes of value into count pixels of stride bytes, starting at p.
// The common pixel sizes get loops the compiler can vectorise.
template <typename T>
void fillPixels(T* p, std::size_t count, std::size_t stride, unsigned int prim, const T* value)
{
    // Equal sizes mean there are no pre or post bytes to preserve, so the span can be overwritten
    // as a block.
    if (prim == stride) {
        if (std::all_of(value, value + prim, [&](T v) { return v == value[0]; })) {
            std::memset(p, value[0], count * stride);
            return;
        }
        if (prim == 4) {
            // Going through memcpy keeps the byte order of value and needs no alignment of p.
            std::uint32_t word;
            std::memcpy(&word, value, 4);
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(p + 4 * i, &word, 4);
            return;
        }
    }
    // Reached with a larger stride, for example when only the alpha byte of a 4-byte pixel is
    // primary.
    if (prim == 1) {
        for (std::size_t i = 0; i < count; ++i)
            p[i * stride] = value[0];
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(p + i * stride, value, prim);
}

} // namespace

template <typename T>
void imagev2<T>::fill(const T* value)
{
    requireCreated();
    if (!value)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    T* row = m_pRoiFirstPixel + m_uPreChannels;
    const std::size_t line = lineOffset();
    if (m_Roi.width == m_ImageRect.width && m_uBorderWidth == 0) {
        // Without border and with a full-width ROI the rows are contiguous.
        fillPixels(row, std::size_t(m_Roi.width) * m_Roi.height, m_uChannels, m_uPrimChannels, value);
        return;
    }
    for (unsigned int y = 0; y < m_Roi.height; ++y, row += line)
        fillPixels(row, m_Roi.width, m_uChannels, m_uPrimChannels, value);
}

template <typename T>
void imagev2<T>::fillCompared(const T* value, const T* compare)
{
    requireCreated();
    if (!value || !compare)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    T* p = m_pRoiFirstPixel + m_uPreChannels;
    // p keeps its offset past the pre bytes: m_uChannels steps to the next pixel, and m_uLineWrap
    // carries it from the end of one row to the start of the next.
    for (unsigned int y = 0; y < m_Roi.height; ++y, p += m_uLineWrap) {
        for (unsigned int x = 0; x < m_Roi.width; ++x, p += m_uChannels) {
            if (std::memcmp(p, compare, m_uPrimChannels * sizeof(T)) == 0)
                std::memcpy(p, value, m_uPrimChannels * sizeof(T));
        }
    }
}

template <typename T>
void imagev2<T>::fillBorders(const T* value)
{
    requireCreated();
    if (!value)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    if (m_uBorderWidth == 0)
        return;
    const std::size_t line = lineOffset();
    const std::size_t full = fullLinePixels();
    const std::size_t b = m_uBorderWidth;
    const std::size_t rows = std::size_t(m_ImageRect.height) + 2 * b;
    T* base = m_pBuffer + m_uPreChannels;
    for (std::size_t y = 0; y < rows; ++y) {
        T* row = base + y * line;
        // For height 50 and border 2 there are 54 rows: 0, 1, 52 and 53 are filled across, the
        // others only in their left and right margins.
        if (y < b || y >= b + m_ImageRect.height) {
            fillPixels(row, full, m_uChannels, m_uPrimChannels, value);
        } else {
            fillPixels(row, b, m_uChannels, m_uPrimChannels, value);
            fillPixels(row + (b + m_ImageRect.width) * m_uChannels, b, m_uChannels, m_uPrimChannels, value);
        }
    }
}

// Copies whole pixels, pre and post bytes included, whereas fillBorders sets the primary bytes
// only.
template <typename T>
void imagev2<T>::extendToBorders()
{
    requireCreated();
    if (m_uBorderWidth == 0)
        return;
    const std::size_t line = lineOffset();
    const std::size_t c = m_uChannels;
    const std::size_t b = m_uBorderWidth;
    const std::size_t w = m_ImageRect.width;
    // First sideways on the rows of the image proper, then those full rows up and down,
    // so the corners take the corner pixels.
    for (std::size_t y = 0; y < m_ImageRect.height; ++y) {
        T* first = m_pFirstPixel + y * line;
        T* last = first + (w - 1) * c;
        for (std::size_t i = 1; i <= b; ++i) {
            std::memcpy(first - i * c, first, c * sizeof(T));
            std::memcpy(last + i * c, last, c * sizeof(T));
        }
    }
    // Start of the full line holding image row 0, left border included, so each copy below carries
    // the side borders already filled.
    T* top = m_pFirstPixel - b * c;
    T* bottom = top + (m_ImageRect.height - 1) * line;
    for (std::size_t i = 1; i <= b; ++i) {
        std::memcpy(top - i * line, top, line * sizeof(T));
        std::memcpy(bottom + i * line, bottom, line * sizeof(T));
    }
}

// Compares ROI size and primary count only. Colour space is ignored, so copy from RGB to BGR moves
// the bytes without swapping them.
template <typename T>
bool imagev2<T>::sameLayout(const imagev2& other) const
{
    return m_Roi.width == other.m_Roi.width && m_Roi.height == other.m_Roi.height &&
           m_uPrimChannels == other.m_uPrimChannels;
}

template <typename T>
void imagev2<T>::copy(const imagev2& other)
{
    requireCreated();
    other.requireCreated();
    if (&other == this)
        return;
    if (!sameLayout(other))
        THROW_IMAGE_ERROR(imageError::ImageNotSameLayout);
    T* dst = m_pRoiFirstPixel;
    const T* src = other.m_pRoiFirstPixel;
    const std::size_t dstLine = lineOffset(), srcLine = other.lineOffset();
    // Rows can move as one block only if neither image has pre or post bytes. Otherwise each pixel
    // is copied alone, so a 3-byte source leaves the post byte of a 4-byte target unchanged.
    const bool wholePixels = m_uChannels == m_uPrimChannels && other.m_uChannels == other.m_uPrimChannels;
    for (unsigned int y = 0; y < m_Roi.height; ++y, dst += dstLine, src += srcLine) {
        if (wholePixels) {
            // memmove: two wrappers may share one buffer.
            std::memmove(dst, src, std::size_t(m_Roi.width) * m_uChannels * sizeof(T));
            continue;
        }
        for (unsigned int x = 0; x < m_Roi.width; ++x) {
            std::memmove(dst + std::size_t(x) * m_uChannels + m_uPreChannels,
                         src + std::size_t(x) * other.m_uChannels + other.m_uPreChannels,
                         m_uPrimChannels * sizeof(T));
        }
    }
}

template <typename T>
bool imagev2<T>::hasAlpha() const
{
    return m_uPrimChannels == 4 && (m_ColorSpace == ARGB || m_ColorSpace == RGBA || m_ColorSpace == BGRA);
}

// The index counts from the first primary byte, as pAtChannel expects. A BGRA pixel handled as
// three primary bytes gives -1, because its alpha is then outside them.
template <typename T>
int imagev2<T>::alphaChannel() const
{
    if (m_uPrimChannels <= 3)
        return -1;
    switch (m_ColorSpace) {
    case ARGB:
    case ABGR:
        return 0;
    case RGBA:
    case BGRA:
        return 3;
    default:
        return -1;
    }
}

namespace {

// Index of red, green and blue for each colour space; -1 where the space has none.
struct colourIndices {
    int red, green, blue;
};

// The case labels repeat the numeric values of imagev2's colorSpace and must change with them.
// NOSPACE and GREY fall to the default.
colourIndices indicesOf(int space)
{
    switch (space) {
    case 2: return {0, 1, 2};  // RGB
    case 3: return {2, 1, 0};  // BGR
    case 4: return {1, 2, 3};  // ARGB
    case 5: return {0, 1, 2};  // RGBA
    case 6: return {3, 2, 1};  // ABGR
    case 7: return {2, 1, 0};  // BGRA
    default: return {-1, -1, -1};
    }
}

} // namespace

template <typename T>
int imagev2<T>::redChannel() const
{
    return m_uPrimChannels < 3 ? -1 : indicesOf(m_ColorSpace).red;
}

template <typename T>
int imagev2<T>::greenChannel() const
{
    return m_uPrimChannels < 3 ? -1 : indicesOf(m_ColorSpace).green;
}

template <typename T>
int imagev2<T>::blueChannel() const
{
    return m_uPrimChannels < 3 ? -1 : indicesOf(m_ColorSpace).blue;
}

// The member definitions are in this source file, so the extern template declaration in the header
// relies on this instantiation.
template class imagev2<unsigned char>;
