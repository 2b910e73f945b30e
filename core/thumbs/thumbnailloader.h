#ifndef TAVELIN_THUMBNAILLOADER_H
#define TAVELIN_THUMBNAILLOADER_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>

class QIODevice;

// Makes the thumbnail picture of an image file, cheapest source first:
//   1. for a name ending in ".jpg" or ".jpeg" (any case): the JPEG preview in the
//      file's EXIF block, used only when its longer side exceeds the size;
//   2. for such names: the file decoded by libjpeg at a reduced DCT scale, used only
//      when the JPEG's longer side exceeds the size;
//   3. for ".heic", ".heif" and ".avif": the file through libheif (heifLoader): its
//      embedded thumbnail when that reaches the size, else the primary image;
//   4. for the RAW suffixes: the preview the camera embedded (rawLoader), never the
//      sensor data; a RAW file without a usable preview fails;
//   5. for every other name, and JPEG or HEIF files the steps above cannot read: Qt's
//      image reader (format from the content) reading at the fitted size.
// The JPEG steps keep at least `size` pixels on the longer side and 8 on the shorter
// (a 4000x3000 photograph gives 500x375 at size 128) and decode straight into the
// QImage's buffer (Format_RGB32); HEIF and RAW pictures are scaled to the size a JPEG
// of their size would get (jpegScaledSize). The reader fits the image into size x
// size, also enlarging small images, raises a side below 8 to 8 keeping the aspect
// ratio, and answers a 32-bit image (other depths are converted to Format_ARGB32).
//
// Pictures come out upright: a JPEG's EXIF orientation (tag 0x0112) is applied to its
// preview and to its decoded pixels, the reader applies the transformations its
// format records, libheif those of the HEIF file, and a RAW file's orientation is
// applied to its preview. The single steps below answer the picture as stored.
//
// All functions are reentrant and may run at once on any number of threads (a folder
// load runs them in a thread pool). Failures are never thrown: a step that fails only
// passes the file on to the next one.
//
// Hostile files: the EXIF preview must lie inside the file and be no larger than the
// main image, libjpeg may use at most 256 MiB per image, a RAW preview must lie inside
// its file, and the reader and libheif refuse images that would need more than
// m_uMaxReadBytes (Qt's allocation limit is raised
// to that once, process-wide). Qt's limit bounds only the picture: before the reader
// gets a file or a buffer, imageStructureCheck refuses the PNG chunks whose declared
// length would have libpng allocate more than the file holds or a chunk of their kind
// may need, and failureReason gives its reason. No picture is longer than m_uMaxSide: a few KB of
// JPEG can claim 65500 x 65500 pixels, which even at the 1/8 scale would give a
// picture of 256 MiB, stored in the cache and decoded again on every load. Such a
// decode is shrunk (by area averages) while libjpeg delivers its rows.
struct jpeg_decompress_struct;

class thumbnailLoader {
public:
    enum source { Failed = 0, Exif = 1, Jpeg = 2, Reader = 3, Heif = 4, Raw = 5 };

    // The largest picture the reader may allocate, and the largest JPEG output.
    static constexpr std::size_t m_uMaxReadBytes = std::size_t(256) * 1024 * 1024;
    // The longest side of any thumbnail picture, made or stored. Photographs of up to
    // 8192 pixels stay within it at the 1/8 scale.
    static constexpr unsigned int m_uMaxSide = 1024;
    // The shortest side the engine accepts for a picture.
    static constexpr unsigned int m_uMinSide = 8;

    // The whole chain. out is set only when the result is not Failed.
    static source load(const QString& path, unsigned int size, QImage& out);
    // Why load() could not read the file, for the log: the system's reason when the
    // file cannot be opened, else what Qt's reader says of its contents. Looked at
    // only after a failure, so the chain itself stays free of it.
    static QString failureReason(const QString& path);

    // The picture at full size, upright, for the preview panel and the full-size view:
    // the embedded preview for a RAW file, the primary image for HEIF, else Qt's reader
    // with the format's transformations (a JPEG's EXIF orientation) applied. With
    // maxSide > 0 a larger picture is scaled to fit maxSide x maxSide (the reader reads
    // it at that size). fullSize, when given, receives the upright size before that
    // scaling. Null when nothing can read the file.
    static QImage loadFull(const QString& path, unsigned int maxSide = 0, QSize* fullSize = nullptr);

    // File name suffixes, lower case, of the formats read through libheif and of the
    // RAW formats read through their previews.
    static const QStringList& heifSuffixes();
    static const QStringList& rawSuffixes();
    static bool hasHeifName(const QString& path);
    static bool hasRawName(const QString& path);

    // The picture stored with EXIF orientation `orientation` (1-8) turned upright;
    // other values leave it as it is.
    static QImage upright(const QImage& stored, unsigned int orientation);
    // The size the JPEG steps give a JPEG of imageSize: the DCT scale 1/1 to 1/8 that
    // keeps `size` pixels on the longer side and 8 on the shorter, within m_uMaxSide;
    // for an image no larger than `size` (which goes to the reader) the reader's size.
    static QSize jpegScaledSize(const QSize& imageSize, unsigned int size);

    // The single steps, for callers and tests that need one of them.
    static bool loadJpeg(const QString& path, unsigned int size, QImage& out);
    static bool loadJpeg(const unsigned char* data, std::size_t length, unsigned int size, QImage& out);
    static bool loadReader(const QString& path, unsigned int size, QImage& out);
    static bool loadHeif(const QString& path, unsigned int size, QImage& out);
    static bool loadRaw(const QString& path, unsigned int size, QImage& out);
    static bool loadReader(QIODevice* device, unsigned int size, QImage& out);

    // The chain for bytes in memory (a downloaded picture): the scaled JPEG decode,
    // then the reader, with the same limits; upright like the files. Answers Jpeg,
    // Reader or Failed.
    static source loadData(const QByteArray& data, unsigned int size, QImage& out);

    // The size the reader is asked for: thumbnailCalculator::fittedSize, but invalid
    // for an invalid input and where a side would not fit an int.
    static QSize fittedReadSize(const QSize& imageSize, unsigned int size);
    // A size brought within m_uMaxSide on its longer side, keeping the aspect ratio
    // but not going below m_uMinSide on the shorter; a size within it is unchanged.
    static QSize limitedSize(const QSize& size);
    // Decodes the picture of a decompressor whose header was read and whose output
    // parameters are set, averaging its rows down to target as they arrive, so that
    // only one row of the full output is ever held. Null on failure (libjpeg errors
    // are thrown as imageError by the loader's handler).
    static QImage decodeShrunk(jpeg_decompress_struct& decompressor, const QSize& target);

    // Shows the fully transparent pixels of a picture with alpha as the grey
    // checkerboard (dark 85, bright 170, checks of 32 pixels); other pixels keep their
    // colour. A folder load applies it after the feature vector was computed, to
    // decoded pictures only. Pictures without alpha are left alone; answers whether
    // the picture was changed.
    static bool overCheckerBoard(QImage& picture);

    // "exif", "jpeg", "reader", "heif", "raw" or "failed".
    static const char* sourceName(source s);
};

#endif
