/*
 * Brings a record's picture to display size and derives its feature vector and copy descriptor.
 * One size rule serves both paths: display scaling applies it with the caller's size and
 * overwrites the record's picture, while the feature path applies it with a fixed side and works
 * on a separate picture.
 */
#include "thumbs/thumbnailcalculator.h"

#include "thumbs/thumbnail.h"

#include "lmimagedescriptor.h"

#include <algorithm>
#include <cmath>
#include <limits>

QSize thumbnailCalculator::fittedSize(const QSize& size, unsigned int S)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QSize();
    const double w = size.width();
    const double h = size.height();
    // The smaller ratio makes both sides fit: 1000x20 at S = 128 takes 0.128, not 6.4, giving
    // 128x2.56. The height is then below 8, so the result becomes 400x8.
    const double scale = std::min(double(S) / w, double(S) / h);
    double fw = w * scale;
    double fh = h * scale;
    // With S = 0 both sides are zero, and 8.0 / 0 * 0 below would be NaN. The smallest positive
    // double gives infinity instead, which the limit caps.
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
    // Only the longer side is compared and set, since Qt derives the other from the aspect ratio.
    // A picture already at its fitted size is not resampled.
    if (picture.width() > picture.height()) {
        if (picture.width() != fitted.width())
            picture = picture.scaledToWidth(fitted.width(), Qt::FastTransformation);
    } else if (picture.height() != fitted.height()) {
        picture = picture.scaledToHeight(fitted.height(), Qt::FastTransformation);
    }
}

QImage thumbnailCalculator::featurePicture(const QImage& thumb)
{
    if (thumb.isNull())
        return QImage();
    // Converting ARGB32 to RGB32 keeps the colour bytes and only makes alpha opaque:
    // the vector sees the colours it saw before, and the filter averages colours
    // rather than premultiplied values.
    QImage picture = thumb.format() == QImage::Format_RGB32 ? thumb : thumb.convertToFormat(QImage::Format_RGB32);
    // A 160x120 and a 500x375 thumbnail both become 128x96 here.
    const QSize canonical = fittedSize(picture.size(), m_FeatureSide);
    if (picture.isNull() || !canonical.isValid())
        return QImage();
    if (picture.size() != canonical)
        picture = picture.scaled(canonical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    return picture;
}

void thumbnailCalculator::calculateFeatureData(thumbnail* record)
{
    if (!record)
        return;
    const QImage picture = featurePicture(record->m_Thumb);
    // The engine reads width x height words without padding between rows.
    if (picture.isNull() || picture.depth() != 32 || picture.bytesPerLine() != qsizetype(picture.width()) * 4) {
        // An earlier picture's result must not outlive a failure, so the descriptor is cleared
        // too.
        record->m_uFlags &= lumetra::image::m_ValidFeatureDataMask;
        record->m_CopyDescriptor.clear();
        return;
    }
    lumetra::imageDescriptor descriptor;
    descriptor.pImage = record;
    descriptor.pixelLayout = lumetra::PIXEL_ARGB;
    descriptor.width = unsigned(picture.width());
    descriptor.height = unsigned(picture.height());
    // Points into the local picture's buffer without copying, so picture must outlive both calls
    // below.
    descriptor.pPixels = reinterpret_cast<const std::uint32_t*>(picture.constBits());
    descriptor.alphaMode = lumetra::IGNORE_ALPHA;
    descriptor.bgColor = rgb<unsigned char>{0, 0, 0};
    lumetra::image::calculateFeatureData(descriptor);
    record->m_CopyDescriptor.compute(descriptor);
}
