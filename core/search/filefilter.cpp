/*
 * Decides whether a file or picture passes each search filter. The criteria are independent
 * methods, and a caller combines those it has data for: a name, dimensions, pixels or a rating.
 */
#include "search/filefilter.h"

#include <QFileInfo>
#include <QImage>

bool fileFilter::typeMatches(const QString& fileName) const
{
    if (fileType.isEmpty())
        return true;
    const QString suffix = QFileInfo(fileName).completeSuffix().toLower();
    if (fileType == QLatin1String("jpeg"))
        return suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg");
    if (fileType == QLatin1String("tif"))
        return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    // Only the suffix is lower-cased, so fileType itself must be in lower case.
    return suffix == fileType;
}

bool fileFilter::keepsSize(std::uint64_t width, std::uint64_t height) const
{
    // A square picture such as 300 x 300 is neither portrait nor landscape and fails both.
    if (orientation == m_Portrait && !(width < height))
        return false;
    if (orientation == m_Landscape && !(width > height))
        return false;
    const std::uint64_t sum = width + height;
    // 240 x 160 sums to 400 and is small; 241 x 160 is medium.
    switch (size) {
    case m_Small: return sum <= m_SmallMaxSum;
    case m_Medium: return sum > m_SmallMaxSum && sum <= m_LargeMinSum;
    case m_Large: return sum >= m_LargeMinSum;
    default: return true;
    }
}

bool fileFilter::keepsPicture(const QImage& picture) const
{
    return keepsPicture(picture.size(), picture);
}

bool fileFilter::keepsPicture(const QSize& size, const QImage& pixels) const
{
    // Negative sides, as in a default QSize, become 0; converted directly they would turn into
    // huge unsigned values.
    if (!keepsSize(std::uint64_t(qMax(0, size.width())), std::uint64_t(qMax(0, size.height()))))
        return false;
    if (colors != m_Color && colors != m_BlackAndWhite)
        return true;
    return pixels.allGray() == (colors == m_BlackAndWhite);
}

bool fileFilter::keepsRating(int pictureRating) const
{
    if (rating == m_Unrated)
        return pictureRating == 0;
    if (rating == m_RejectedOnly)
        return pictureRating < 0;
    // A rating of 3 keeps 3, 4 and 5. The value 0 falls through to the end and keeps rejected
    // pictures too.
    if (rating >= 1 && rating <= 5)
        return pictureRating >= rating;
    return true;
}
