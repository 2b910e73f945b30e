#ifndef TAVELIN_ALPHAOPERATORS_H
#define TAVELIN_ALPHAOPERATORS_H

#include "imagev2.h"

// Shows the fully transparent pixels of a thumbnail as a grey checkerboard. Pixels
// with any other alpha keep their colour (no blending); optionally every alpha byte
// becomes opaque afterwards. Only T = unsigned char is instantiated.
template <typename T>
class simpleOverCheckerBoard {
public:
    T darkValue() const { return m_tDark; }
    void setDarkValue(T v) { m_tDark = v; }
    T brightValue() const { return m_tBright; }
    void setBrightValue(T v) { m_tBright = v; }
    unsigned int checkLength() const { return m_uCheckLength; }
    // A length of 0 is stored as 1.
    void setCheckLength(unsigned int length) { m_uCheckLength = length == 0 ? 1 : length; }
    bool makesAlphaOpaque() const { return m_bOpaqueAlpha; }
    void enableOpaqueAlpha(bool enable) { m_bOpaqueAlpha = enable; }

    // The checkerboard value at column x, row y of the ROI.
    T checkerVal(unsigned int x, unsigned int y) const;
    // The image needs 4 primary channels in ARGB, RGBA or BGRA (else cause 20).
    void run(imagev2<T>& image) const;

private:
    T m_tDark = 85;
    T m_tBright = 170;
    unsigned int m_uCheckLength = 32;
    bool m_bOpaqueAlpha = false;
};

extern template class simpleOverCheckerBoard<unsigned char>;

#endif
