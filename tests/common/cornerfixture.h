#ifndef TAVELIN_TESTS_CORNERFIXTURE_H
#define TAVELIN_TESTS_CORNERFIXTURE_H

// A picture that tells which way up it is shown: grey, with a red block at its first
// pixel (the top left as stored) and a green one at the end of its first row.

#include <QImage>

namespace cornerFixture {

inline QImage picture(int w, int h)
{
    QImage p(w, h, QImage::Format_RGB32);
    p.fill(qRgb(128, 128, 128));
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 4; ++x) {
            p.setPixel(x, y, qRgb(230, 20, 20));
            p.setPixel(w - 1 - x, y, qRgb(20, 220, 20));
        }
    return p;
}

// The block colours after JPEG or HEIF coding.
inline bool reddish(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
}
inline bool greenish(QRgb p)
{
    return qGreen(p) > 180 && qRed(p) < 80 && qBlue(p) < 80;
}

} // namespace cornerFixture

#endif
