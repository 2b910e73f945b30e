#ifndef TAVELIN_HEIFLOADER_H
#define TAVELIN_HEIFLOADER_H

#include <QImage>
#include <QString>

// Reads HEIC, HEIF and AVIF files through libheif. For a thumbnail of size S the
// smallest embedded thumbnail whose longer side reaches S is decoded, as the EXIF
// preview of a JPEG is; otherwise the primary image. libheif applies the file's own
// transformations (rotation, mirroring, crop), so pictures come out upright. The
// picture is averaged down, straight from libheif's plane, to the size a JPEG of its
// size would get in the loading chain (thumbnailLoader::jpegScaledSize): a 4032x3024
// photograph gives 504x378 at S = 128.
//
// Reentrant; any number of threads may load at once, each with its own libheif
// context. An image whose 32-bit picture would need more than
// thumbnailLoader::m_uMaxReadBytes is refused before it is decoded; a truncated or
// broken file fails without an exception.
class heifLoader {
public:
    // S = 0: the primary image at full size. False when nothing could be decoded.
    static bool load(const QString& path, unsigned int S, QImage& out);
};

#endif
