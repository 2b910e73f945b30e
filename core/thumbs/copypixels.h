#ifndef TAVELIN_COPYPIXELS_H
#define TAVELIN_COPYPIXELS_H

#include "copyverifier.h"

#include <QFileInfo>
#include <QString>

// The grey pictures the copy check compares (lumetra::copyVerifier): an image file
// decoded upright at the largest DCT scale (1/1, 1/2, 1/4 or 1/8 for a JPEG, its
// luminance only; other formats through Qt's reader at that size) that keeps its
// longer side within m_uWorkingSide. A camera's grain lives at its own pixels, so a
// photograph of up to 4,200 pixels is read whole.
class copyPixels {
public:
    static constexpr unsigned int m_uWorkingSide = 4200;

    // The file as it was described: empty, with the reason in problem, when it is gone,
    // unreadable, or its size or modification time differ from `described` (it changed
    // since its descriptor was made, and must not be judged on stale data).
    static lumetra::greyPlane load(const QFileInfo& described, QString* problem);
    // A picture of at most maxSide pixels on the longer side, for the sharpness measure;
    // empty when the file cannot be read.
    static lumetra::greyPlane loadSmall(const QString& path, unsigned int maxSide);
};

#endif
