/*
 * Paints a two-valued checkerboard into the colour of fully transparent pixels, in place; partly
 * transparent ones keep their colour. run() takes each tile value from checkerVal(), with
 * coordinates counted from the region's first pixel.
 */
#include "alphaoperators.h"

template <typename T>
T simpleOverCheckerBoard<T>::checkerVal(unsigned int x, unsigned int y) const
{
    // Differing parities give dark: with a length of 8, (8, 0) is dark, (0, 0) and (8, 8) bright.
    // The length must not be zero.
    const bool darkColumn = (x / m_uCheckLength) % 2 == 1;
    const bool oddRow = (y / m_uCheckLength) % 2 == 1;
    return darkColumn != oddRow ? m_tDark : m_tBright;
}

template <typename T>
void simpleOverCheckerBoard<T>::run(imagev2<T>& image) const
{
    if (!image.created())
        THROW_IMAGE_ERROR(imageError::ImageNotCreated);
    using img = imagev2<T>;
    const auto space = image.getColorSpace();
    if (image.primChannels() != 4 || !(space == img::ARGB || space == img::RGBA || space == img::BGRA))
        THROW_IMAGE_ERROR(imageError::BadColorSpace);
    const unsigned int alpha = static_cast<unsigned int>(image.alphaChannel());
    // The three colour bytes follow the alpha byte in ARGB and precede it otherwise.
    const unsigned int firstColour = alpha == 0 ? 1 : 0;
    const unsigned int channels = image.channels();
    T* p = image.pRoiFirstPixel() + image.preChannels();
    for (unsigned int y = 0; y < image.height(); ++y, p += image.lineWrap()) {
        for (unsigned int x = 0; x < image.width(); ++x, p += channels) {
            if (p[alpha] == 0) {
                const T v = checkerVal(x, y);
                p[firstColour] = v;
                p[firstColour + 1] = v;
                p[firstColour + 2] = v;
            }
            // Must follow the test above, which needs the original alpha.
            if (m_bOpaqueAlpha)
                p[alpha] = img::m_tMaxChannelValue;
        }
    }
}

// The template bodies are in this source file, so another channel type needs its own instantiation
// here.
template class simpleOverCheckerBoard<unsigned char>;
