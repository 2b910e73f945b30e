/*
 * Scales a record's picture to thumbnail size and feeds its pixels to the engine's feature
 * computation. format() changes m_Thumb but not the engine record's width and height, so
 * setBaseMembers() has to run before calculateFeatureData(), which compares the two sizes and
 * refuses a mismatch. Both work in place on the caller's record and keep no state of their own.
 */
#include "thumbs/thumbnailcalculator.h"

#include "thumbs/thumbnail.h"

#include "lmimagedescriptor.h"

#include <algorithm>
#include <cmath>
#include <limits>

// With S 128, 4000x3000 is scaled by 0.032 to 128x96, while 4000x40 first becomes 128x1.28 and is
// then raised to 800x8.
QSize thumbnailCalculator::fittedSize(const QSize& size, unsigned int S)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QSize();
    const double w = size.width();
    const double h = size.height();
    const double scale = std::min(double(S) / w, double(S) / h);
    double fw = w * scale;
    double fh = h * scale;
    // Only an S of 0 gives a zero side; left at zero, 8 / 0 * 0 below would not be a number.
    if (fw == 0.0)
        fw = std::numeric_limits<double>::denorm_min();
    if (fh == 0.0)
        fh = std::numeric_limits<double>::denorm_min();
    if (fw < 8.0) {
        fh = 8.0 / fw * fh;
        fw = 8.0;
    } else if (fh < 8.0) {
        fw = 8.0 / fh * fw;
        fh = 8.0;
    }
    // A picture cannot be wider than an int; such extremes only come from absurd ratios.
    constexpr double limit = std::numeric_limits<int>::max();
    return QSize(int(std::lround(std::min(fw, limit))), int(std::lround(std::min(fh, limit))));
}

void thumbnailCalculator::format(thumbnail* record, unsigned int S)
{
    if (!record || record->m_Thumb.isNull())
        return;
    QImage& picture = record->m_Thumb;
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);

    const QSize fitted = fittedSize(picture.size(), S);
    // Only the longer side is compared and set; Qt derives the other from the aspect ratio. A
    // picture already at that length is not resampled.
    if (picture.width() > picture.height()) {
        if (picture.width() != fitted.width())
            picture = picture.scaledToWidth(fitted.width(), Qt::FastTransformation);
    } else if (picture.height() != fitted.height()) {
        picture = picture.scaledToHeight(fitted.height(), Qt::FastTransformation);
    }
}

void thumbnailCalculator::calculateFeatureData(thumbnail* record)
{
    if (!record)
        return;
    const QImage& picture = record->m_Thumb;
    // The engine reads width x height words from the pixels: they must be the picture's
    // own 32-bit rows, or the computation would read past its buffer.
    const bool fits = !picture.isNull() && picture.depth() == 32 &&
                      record->width() == unsigned(picture.width()) && record->height() == unsigned(picture.height()) &&
                      picture.bytesPerLine() == picture.width() * 4;
    // Clearing the bit keeps a vector computed from an earlier picture from passing as this one's.
    if (!fits) {
        record->m_uFlags &= lumetra::image::m_ValidFeatureDataMask;
        return;
    }
    lumetra::imageDescriptor descriptor;
    descriptor.pImage = record;
    descriptor.pixelLayout = lumetra::PIXEL_ARGB;
    descriptor.width = record->width();
    descriptor.height = record->height();
    descriptor.pPixels = reinterpret_cast<const std::uint32_t*>(picture.constBits());
    descriptor.alphaMode = lumetra::IGNORE_ALPHA;
    descriptor.bgColor = rgb<unsigned char>{0, 0, 0};
    lumetra::image::calculateFeatureData(descriptor);
}
