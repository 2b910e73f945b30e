#ifndef TAVELIN_THUMBNAILCALCULATOR_H
#define TAVELIN_THUMBNAILCALCULATOR_H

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

    // Computes the feature vector from m_Thumb; success shows only in the validity bit.
    static void calculateFeatureData(thumbnail* record);
};

#endif
