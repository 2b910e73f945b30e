#ifndef TAVELIN_QIMAGEFEATURES_H
#define TAVELIN_QIMAGEFEATURES_H

class QImage;

namespace lumetra {
class image;
}

// Computes the feature vector of record from a picture the way the application does
// for every thumbnail: 32-bit ARGB pixels, alpha ignored, black background. False (and
// the record without valid features) when the picture is null, smaller than 8 pixels
// on a side or cannot be converted.
bool calculateQImageFeatureData(const QImage& picture, lumetra::image& record);

#endif
