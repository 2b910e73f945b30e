#ifndef TAVELIN_FILEFILTER_H
#define TAVELIN_FILEFILTER_H

#include <QString>

#include <cstdint>

class QImage;
class QSize;

// The file filters of a search: file type, size class, colour or black and
// white, orientation, rating, with the values of the search panel's combo boxes (other values
// mean "any"). One rule for everyone who filters: the disk search and the folder
// loader apply it to each thumbnail, the Yahoo client sends the file type and the
// colours with its request and applies size and orientation to each result of the
// answer. Flickr uses none of it.
struct fileFilter {
    static constexpr int m_AnySize = 0;
    static constexpr int m_Small = 1;  // width + height up to 400
    static constexpr int m_Medium = 2; // above 400, up to 1400
    static constexpr int m_Large = 3;  // from 1400 (so 1400 is medium and large)
    static constexpr int m_AnyOrientation = 0;
    static constexpr int m_Portrait = 1;  // narrower than high
    static constexpr int m_Landscape = 2; // wider than high
    static constexpr int m_AnyColors = 0;
    static constexpr int m_Color = 1;
    static constexpr int m_BlackAndWhite = 2;

    // The rating filter: any, at least 1 to 5 stars, unrated, rejected (the disk
    // search's only; the internet results have none).
    static constexpr int m_AnyRating = 0;
    static constexpr int m_Unrated = 6;
    static constexpr int m_RejectedOnly = 7;

    static constexpr std::uint64_t m_SmallMaxSum = 400;
    static constexpr std::uint64_t m_LargeMinSum = 1400;

    // Empty for any type, else "jpeg", "png", "gif", "bmp" or "tif".
    QString fileType;
    int size = m_AnySize;
    int orientation = m_AnyOrientation;
    int colors = m_AnyColors;
    int rating = m_AnyRating;

    // The file type by the lower-cased complete suffix of a file name: "jpeg" takes
    // .jpeg and .jpg, "tif" .tif and .tiff, any other type only its own suffix. An
    // empty type takes every name.
    bool typeMatches(const QString& fileName) const;
    // Size class and orientation of a picture or result this wide and high.
    bool keepsSize(std::uint64_t width, std::uint64_t height) const;
    // Size class, orientation and colours of a thumbnail picture (a grey-scale picture
    // counts as black and white).
    bool keepsPicture(const QImage& picture) const;
    // The same for a thumbnail of this size whose colours are those of pixels (a
    // smaller copy of it will do).
    bool keepsPicture(const QSize& size, const QImage& pixels) const;

    // A picture of this rating (0 to 5, -1 rejected; photoRating) by the rating filter.
    bool keepsRating(int pictureRating) const;

    bool operator==(const fileFilter&) const = default;
};

#endif
