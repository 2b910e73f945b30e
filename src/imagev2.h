#ifndef TAVELIN_IMAGEV2_H
#define TAVELIN_IMAGEV2_H

#include "imageerror.h"
#include "rect.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// The application's interleaved raster. It owns its pixel buffer or wraps one that
// belongs to the caller (the bits of a QImage), optionally with a border of up to
// m_uMaxBorderWidth pixels around the image proper.
//
// Every pixel is pre + primary + post bytes; operations touch only the primary bytes,
// so a 32-bit BGRA pixel can be handled as three colour bytes (post = 1) or as its
// alpha byte alone (pre = 3). All pixel loops run over the region of interest (ROI).
//
// Every failure throws imageError with its cause before anything is changed.
// Only T = unsigned char is instantiated.
template <typename T>
class imagev2 {
public:
    // The order of the primary channels.
    enum colorSpace { NOSPACE = 0, GREY = 1, RGB = 2, BGR = 3, ARGB = 4, RGBA = 5, ABGR = 6, BGRA = 7 };

    struct channelLayout {
        unsigned int pre;
        unsigned int prim;
        unsigned int post;
    };

    static constexpr unsigned int m_uMaxWidth = 16384;
    static constexpr unsigned int m_uMaxHeight = 16384;
    static constexpr unsigned int m_uMaxBorderWidth = 10;
    static constexpr T m_tMaxChannelValue = 255;
    static constexpr T m_tMinChannelValue = 0;
    static constexpr unsigned int m_uMaxId = 4294967295u;

    // Takes the next value of the id counter; cause 26 when it is exhausted.
    imagev2();
    ~imagev2();

    imagev2(const imagev2&) = delete;
    imagev2& operator=(const imagev2&) = delete;

    // Primary channels = channels; every pixel has pre + channels + post bytes. With
    // based, data is used directly and never freed here (it must hold the whole
    // buffer, border included); otherwise an own buffer is allocated.
    void create(unsigned int width, unsigned int height, unsigned int channels, unsigned int border = 0,
                unsigned int pre = 0, unsigned int post = 0, bool based = false, T* data = nullptr);
    // Frees an owned buffer, empties both stacks and resets every field.
    void destroy();
    // Resets every field (and empties the stacks) without freeing the buffer.
    void reset();
    // Releases this image's own buffer and takes over other's buffer, layout and
    // stacks; other is left not created.
    void take(imagev2& other);

    // Channel layout: the total number of bytes per pixel never changes.
    void setPreChannels(unsigned int n);
    void setPostChannels(unsigned int n);
    void pushChannelLayout();
    void popChannelLayout();
    channelLayout getChannelLayout() const { return {m_uPreChannels, m_uPrimChannels, m_uPostChannels}; }

    // Region of interest, in coordinates of the image proper.
    void setRoi(unsigned int x, unsigned int y, unsigned int width, unsigned int height);
    void setRoi(const rect<unsigned int>& roi) { setRoi(roi.x, roi.y, roi.width, roi.height); }
    // Sets the ROI to the intersection of a signed rectangle with the image.
    void setClippedRoi(const rect<int>& roi);
    void disableRoi();
    bool roiEnabled() const { return !(m_Roi == m_ImageRect); }
    rect<unsigned int> getRoi() const { return m_Roi; }
    rect<unsigned int> imageRect() const { return m_ImageRect; }
    void pushRoi();
    void popRoi();

    // value (and compare) hold one byte per primary channel.
    void fill(const T* value);
    void fillCompared(const T* value, const T* compare);
    void fillBorders(const T* value);
    void extendToBorders();
    void copy(const imagev2& other);
    bool sameLayout(const imagev2& other) const;

    colorSpace getColorSpace() const { return m_ColorSpace; }
    void setColorSpace(colorSpace space) { m_ColorSpace = space; }
    bool isGrey() const { return m_uPrimChannels == 1 && m_ColorSpace == GREY; }
    bool isRGB() const { return m_uPrimChannels == 3 && m_ColorSpace == RGB; }
    bool isBGR() const { return m_uPrimChannels == 3 && m_ColorSpace == BGR; }
    bool isARGB() const { return m_uPrimChannels == 4 && m_ColorSpace == ARGB; }
    bool isRGBA() const { return m_uPrimChannels == 4 && m_ColorSpace == RGBA; }
    bool isABGR() const { return m_uPrimChannels == 4 && m_ColorSpace == ABGR; }
    bool isBGRA() const { return m_uPrimChannels == 4 && m_ColorSpace == BGRA; }
    bool hasAlpha() const;
    int alphaChannel() const;
    int redChannel() const;
    int greenChannel() const;
    int blueChannel() const;

    // width() and height() are the ROI size.
    unsigned int width() const { return m_Roi.width; }
    unsigned int height() const { return m_Roi.height; }
    unsigned int channels() const { return m_uChannels; }
    unsigned int primChannels() const { return m_uPrimChannels; }
    unsigned int preChannels() const { return m_uPreChannels; }
    unsigned int postChannels() const { return m_uPostChannels; }
    bool hasPreChannels() const { return m_uPreChannels != 0; }
    bool hasPostChannels() const { return m_uPostChannels != 0; }
    bool created() const { return m_bCreated; }
    bool isBased() const { return m_bBased; }
    unsigned int borderWidth() const { return m_uBorderWidth; }
    bool hasBorders() const { return m_uBorderWidth != 0; }
    // Bytes of a full line (border included), and from the end of one ROI row to the
    // start of the next.
    std::size_t lineOffset() const { return fullLinePixels() * m_uChannels; }
    std::size_t lineWrap() const { return m_uLineWrap; }

    // Pixel (0, 0) of the image proper, and of the ROI.
    T* pFirstPixel() { return m_pFirstPixel; }
    const T* pcFirstPixel() const { return m_pFirstPixel; }
    T* pRoiFirstPixel() { return m_pRoiFirstPixel; }
    const T* pcRoiFirstPixel() const { return m_pRoiFirstPixel; }
    T* pBuffer() { return m_pBuffer; }
    // ROI pixel (x, y): its first byte (pre channels included), and primary channel c.
    T* pPixelAt(unsigned int x, unsigned int y) { return m_pRoiFirstPixel + pixelOffset(x, y); }
    const T* tAt(unsigned int x, unsigned int y) const { return m_pRoiFirstPixel + pixelOffset(x, y); }
    T* pAtChannel(unsigned int x, unsigned int y, unsigned int c) { return pPixelAt(x, y) + m_uPreChannels + c; }
    T tAtChannel(unsigned int x, unsigned int y, unsigned int c) const
    {
        return tAt(x, y)[m_uPreChannels + c];
    }

    double xResolution() const { return m_dXResolution; }
    double yResolution() const { return m_dYResolution; }
    void setXResolution(double r) { m_dXResolution = r; }
    void setYResolution(double r) { m_dYResolution = r; }

    // The current value of the id counter.
    unsigned int id() const { return m_uId.load(); }
    // Only for tests: lets them reach the exhausted counter without 4 billion
    // constructions.
    static void setIdCounter(unsigned int value) { m_uId.store(value); }

private:
    std::size_t fullLinePixels() const { return std::size_t(m_ImageRect.width) + 2 * std::size_t(m_uBorderWidth); }
    std::size_t pixelOffset(unsigned int x, unsigned int y) const
    {
        return (fullLinePixels() * y + x) * m_uChannels;
    }
    // An empty image that takes no id: what destroy, reset and take leave behind.
    struct blank {};
    explicit imagev2(blank) {}
    // Moves every field; the owned buffer moves with its owner, so the pointers into
    // it stay valid.
    imagev2& operator=(imagev2&&) = default;

    void requireCreated() const;
    void applyRoi(const rect<unsigned int>& roi);

    // Images are built on the worker threads of a folder load, so the counter is atomic.
    static std::atomic<unsigned int> m_uId;

    bool m_bCreated = false;
    bool m_bBased = false;
    T* m_pFirstPixel = nullptr;
    unsigned int m_uChannels = 0;
    unsigned int m_uPrimChannels = 0;
    unsigned int m_uPreChannels = 0;
    unsigned int m_uPostChannels = 0;
    colorSpace m_ColorSpace = NOSPACE;
    std::vector<channelLayout> m_stackChannelLayout;
    double m_dXResolution = 300.0;
    double m_dYResolution = 300.0;
    rect<unsigned int> m_ImageRect;
    rect<unsigned int> m_Roi;
    T* m_pRoiFirstPixel = nullptr;
    std::vector<rect<unsigned int>> m_stackRoi;
    unsigned int m_uBorderWidth = 0;
    T* m_pBuffer = nullptr;               // the whole buffer, owned or based
    std::unique_ptr<T[]> m_pOwnedBuffer;  // set when the buffer is not based
    std::size_t m_uLineWrap = 0;
};

extern template class imagev2<unsigned char>;

#endif
