#ifndef TAVELIN_TARGETIMAGE_H
#define TAVELIN_TARGETIMAGE_H

#include "thumbs/thumbnail.h"

#include <QImage>
#include <QList>
#include <QRgb>

// The pictures of the sketch and colour targets and the records that carry them into
// a search. The search panel's "Sketch" and "Color" pages, tavelin-cli search and
// tavelin-cli web --similar all make their targets here, so the same drawing or the
// same colours rank images the same way everywhere.
class targetImage {
public:
    // The sketch page draws on a picture of this size.
    static constexpr int m_SketchWidth = 185;
    static constexpr int m_SketchHeight = 99;
    // The colour page lays its colours out on a square of this side.
    static constexpr int m_ColorSide = 44;
    static constexpr int m_MaxColors = 4;

    // A drawing as the sketch page holds it: 32-bit RGB at 185x99 (another size is
    // stretched onto it). Null for a null drawing.
    static QImage sketchPicture(const QImage& drawing);

    // The colour page's pattern of one to four colours c0..c(k-1), pixel (x, y):
    //   k = 1: c0;  k = 2: checkerboard of 11x11 squares, c0 at the top left;
    //   k = 3: 7x7 blocks c[(x/7 + 44*(y/7)) mod 3];
    //   k = 4: 5x5 blocks c[(x/5 + 2*((y/5) mod 2)) mod 4].
    // Null for no colour or more than four.
    static QImage colorPattern(const QList<QRgb>& colors);

    // The target record of a picture: the picture, the engine size from it, the
    // feature vector and m_ValidFlag. A null picture gives an empty record without
    // that flag, which a search does not take as a target.
    static thumbnail record(const QImage& picture);
};

#endif
