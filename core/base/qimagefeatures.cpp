#include "base/qimagefeatures.h"

#include "lmimage.h"

#include <QImage>

bool calculateQImageFeatureData(const QImage& picture, lumetra::image& record)
{
    if (picture.isNull())
        return false;
    QImage argb = picture.format() == QImage::Format_ARGB32
                      ? picture
                      : picture.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return false;
    // The engine reads rows without padding; 32-bit rows have none unless the picture
    // wraps foreign memory with its own stride.
    if (argb.bytesPerLine() != argb.width() * 4)
        argb = argb.copy();
    if (argb.bytesPerLine() != argb.width() * 4)
        return false;

    lumetra::imageDescriptor d;
    d.pImage = &record;
    d.pixelLayout = lumetra::PIXEL_ARGB;
    d.width = static_cast<std::uint32_t>(argb.width());
    d.height = static_cast<std::uint32_t>(argb.height());
    d.pPixels = reinterpret_cast<const std::uint32_t*>(argb.constBits());
    d.alphaMode = lumetra::IGNORE_ALPHA;
    d.bgColor = {0, 0, 0};
    return lumetra::image::calculateFeatureData(d);
}
