#ifndef TAVELIN_LOADFAILUREPICTURE_H
#define TAVELIN_LOADFAILUREPICTURE_H

#include <QImage>

// The picture that stands in for a file no decoder can read, in a folder load of the
// application and of tavelin-cli alike: the program's resource ":/loadFailureImage"
// where it has one (the application), else a grey square with a dark cross of the
// thumbnail size. Always 32 bits, so the feature code and the canvas take it as it is.
QImage loadFailurePicture();

#endif
