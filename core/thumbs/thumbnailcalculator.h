#ifndef TAVELIN_THUMBNAILCALCULATOR_H
#define TAVELIN_THUMBNAILCALCULATOR_H

#include <QImage>
#include <QSize>

class thumbnail;

// Makes a record's picture thumbnail-sized and computes its feature vector.
class thumbnailCalculator {
public:
    // The size a picture of `size` is shown at for thumbnail size S: fitted into SxS
    // keeping the aspect ratio (small pictures are enlarged), then the shorter side
    // raised to 8 pixels with the longer one scaled alike.
    static QSize fittedSize(const QSize& size, unsigned int S);

    // Scales m_Thumb (converted to 32 bits first) to its fitted size. A null record
    // or a null picture is left alone.
    static void format(thumbnail* record, unsigned int S);

    // The longer side of the picture a feature vector is computed from.
    static constexpr unsigned int m_FeatureSide = 128;

    // The picture the feature vector of a thumbnail is computed from: the thumbnail at
    // its fitted size for m_FeatureSide, scaled with Qt's smooth (area-averaging)
    // filter, its alpha dropped as the vector ignores it. A photograph's thumbnail
    // comes at different sizes from different sources (a 160x120 EXIF preview, a
    // 500x375 1/8 decode, the reader's 128x96) and the vector depends on the pixel
    // size; on one canonical picture the same photograph gets nearly the same vector
    // whichever file it was loaded from. Null for a null picture.
    static QImage featurePicture(const QImage& thumb);

    // Computes the feature vector and the copy descriptor from featurePicture(m_Thumb);
    // success shows only in the validity bit and in the descriptor's validity. The
    // record's picture and size are left as they are.
    static void calculateFeatureData(thumbnail* record);
};

#endif
