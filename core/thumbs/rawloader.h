#ifndef TAVELIN_RAWLOADER_H
#define TAVELIN_RAWLOADER_H

#include <QImage>
#include <QString>

// Reads a camera RAW file (DNG, CR2, NEF, ARW and the other formats libraw knows) by
// the preview the camera embedded, never by its sensor data: libraw opens the file
// and unpacks only the preview. A JPEG preview is decoded through the JPEG path with
// its DCT scaling (thumbnailLoader::loadJpeg), an 8-bit RGB bitmap preview is scaled;
// whichever way a preview is decoded (one that libjpeg cannot finish, such as a
// truncated one, is read scaled by Qt's reader), the picture gets the size a JPEG of
// the preview's size gets (thumbnailLoader::jpegScaledSize, never longer than
// m_uMaxSide). Then the file's orientation is applied, any of the eight.
// A preview whose longer side is below the thumbnail size, or none, fails: the folder
// load shows its placeholder as for any unreadable file.
//
// Reentrant (the thread-safe libraw build, one processor object per call). A preview
// must lie inside its file, and one whose picture would need more than
// thumbnailLoader::m_uMaxReadBytes is refused.
class rawLoader {
public:
    // S = 0: the preview at full size (the preview panel and the full-size view).
    static bool load(const QString& path, unsigned int S, QImage& out);
};

#endif
