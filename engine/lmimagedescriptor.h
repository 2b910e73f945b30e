#ifndef LUMETRA_LMIMAGEDESCRIPTOR_H
#define LUMETRA_LMIMAGEDESCRIPTOR_H

#include "rgb.h"

#include <cstdint>

namespace lumetra {

class image;

// How the channels of a caller's 32-bit pixel lie in the word read as a native
// unsigned integer (alpha, red, green, blue from the high byte down for ARGB).
enum pixelLayout : std::int32_t {
    PIXEL_ARGB = 1,
    PIXEL_RGBA = 2,
    PIXEL_BGRA = 3,
    PIXEL_ABGR = 4
};

// How the colour layout part of the feature vector treats transparency.
enum alphaMode : std::uint32_t {
    IGNORE_ALPHA = 0,
    SKIP_ALPHA = 1,
    APPLY_ALPHA = 2
};

// The caller's description of the pixels whose feature vector is computed. Passed by
// constant reference and not kept: the pixels are only read during the computation.
struct imageDescriptor {
    image* pImage = nullptr;               // the record that receives the vector; not owned
    std::int32_t pixelLayout = PIXEL_ARGB; // one of pixelLayout; other values are refused
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint32_t* pPixels = nullptr; // width*height words, row by row, no padding
    std::uint32_t alphaMode = IGNORE_ALPHA; // one of alphaMode; other values are refused
    rgb<unsigned char> bgColor;             // background of APPLY_ALPHA
};

} // namespace lumetra

#endif
