#ifndef TAVELIN_IMAGEV5_H
#define TAVELIN_IMAGEV5_H

#include "rect.h"

#include <memory>
#include <vector>

// The raster through which the feature code reads pixels: one P word per pixel holding
// four C channels, an optional border, a colour space naming the byte of each channel,
// and a region of interest with a stack so that an extractor can narrow the view to one
// cell and restore it afterwards. It either owns its block or wraps the caller's pixels
// ("based") without copying them. Errors are thrown as imageError.
template <typename P, typename C>
class imageV5 {
public:
    enum colorSpace { none = 0, ARGB = 1, RGBA = 2, ABGR = 3, BGRA = 4 };

    static const C m_MaxChannelValue;
    static const C m_MinChannelValue;
    static const unsigned int m_Channel1Shift;
    static const unsigned int m_Channel2Shift;
    static const unsigned int m_Channel3Shift;
    static const unsigned int m_uMaxWidth;
    static const unsigned int m_uMaxHeight;
    static const unsigned int m_uMaxBorderWidth;

    static C maxChannelValue() { return m_MaxChannelValue; }
    static C minChannelValue() { return m_MinChannelValue; }
    static unsigned int maxWidth() { return m_uMaxWidth; }
    static unsigned int maxHeight() { return m_uMaxHeight; }
    static unsigned int maxBorderWidth() { return m_uMaxBorderWidth; }
    static unsigned int channelBitDepth() { return 8 * sizeof(C); }
    static unsigned int channelByteDepth() { return sizeof(C); }

    imageV5() = default;
    virtual ~imageV5();
    imageV5(const imageV5&) = delete;
    imageV5& operator=(const imageV5&) = delete;

    virtual void create(unsigned int width, unsigned int height, unsigned int borderWidth, bool based,
                        P* data);
    virtual void copy(const imageV5& other);
    void destroy();

    void setColorSpace(colorSpace cs);
    colorSpace getColorSpace() const { return m_ColorSpace; }
    bool isARGB() const { return m_ColorSpace == ARGB; }
    bool isRGBA() const { return m_ColorSpace == RGBA; }
    bool isABGR() const { return m_ColorSpace == ABGR; }
    bool isBGRA() const { return m_ColorSpace == BGRA; }
    int alphaChannel() const;
    int redChannel() const;
    int greenChannel() const;
    int blueChannel() const;

    void setRoi(const rect<unsigned int>& r);
    void setRoi(unsigned int x, unsigned int y, unsigned int width, unsigned int height);
    void pushRoi();
    void popRoi();
    void disableRoi();
    const rect<unsigned int>& roi() const { return m_Roi; }

    unsigned int width() const { return m_Roi.width; }
    unsigned int height() const { return m_Roi.height; }
    P* pFirstPixel() { return m_pRoiFirst; }
    const P* pcFirstPixel() const { return m_pRoiFirst; }
    unsigned int lineWrap() const { return m_uLineWrap; }
    unsigned int borderWidth() const { return m_uBorderWidth; }

    bool created() const { return m_bCreated; }
    bool isBased() const { return m_bBased; }

private:
    // Moves every field; an owned buffer moves with its owner, so the pointers into it
    // stay valid.
    imageV5& operator=(imageV5&&) = default;
    unsigned int stride() const { return m_ImageRect.width + 2 * m_uBorderWidth; }

    bool m_bCreated = false;
    bool m_bBased = false;
    P* m_pFirst = nullptr;
    colorSpace m_ColorSpace = none;
    rect<unsigned int> m_ImageRect;
    rect<unsigned int> m_Roi;
    P* m_pRoiFirst = nullptr;
    std::vector<rect<unsigned int>> m_RoiStack;
    unsigned int m_uBorderWidth = 0;
    P* m_pAlloc = nullptr;           // the whole buffer, owned or based
    std::unique_ptr<P[]> m_pOwned;   // set when the buffer is not based
    unsigned int m_uLineWrap = 0;
};

extern template class imageV5<unsigned int, unsigned char>;

#endif
