#ifndef TAVELIN_IMAGEHALVING_H
#define TAVELIN_IMAGEHALVING_H

#include <QImage>

// Half the width and height, each pixel the rounded mean of a 2x2 block of picture, in
// its own format. picture holds 32 bits a pixel (RGB32, ARGB32 or ARGB32 premultiplied);
// a picture narrower or lower than two pixels is answered as it is. An odd last row
// or column is left out.
QImage halvedImage(const QImage& picture);

#endif
