#ifndef TAVELIN_THUMBNAILLOADER_H
#define TAVELIN_THUMBNAILLOADER_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>

class QIODevice;

// Makes the thumbnail picture of an image file, cheapest source first:
//   1. for a name ending in ".jpg" or ".jpeg" (any case): the JPEG preview in the
//      file's EXIF block, used only when its longer side exceeds the size;
//   2. for such names: the file decoded by libjpeg at a reduced DCT scale, used only
//      when the JPEG's longer side exceeds the size;
//   3. Qt's image reader (format from the content) reading at the fitted size.
// The JPEG steps keep at least `size` pixels on the longer side and 8 on the shorter
// (a 4000x3000 photograph gives 500x375 at size 128) and decode straight into the
// QImage's buffer (Format_RGB32). The reader fits the image into size x size, also
// enlarging small images, raises a side below 8 to 8 keeping the aspect ratio, and
// answers a 32-bit image (other depths are converted to Format_ARGB32).
//
// All functions are reentrant and may run at once on any number of threads (a folder
// load runs them in a thread pool). Failures are never thrown: a step that fails only
// passes the file on to the next one.
//
// Hostile files: the EXIF preview must lie inside the file, libjpeg may use at most
// 256 MiB per image, and the reader refuses images that would need more than
// m_uMaxReadBytes (Qt's allocation limit is raised to that once, process-wide).
class thumbnailLoader {
public:
    enum source { Failed = 0, Exif = 1, Jpeg = 2, Reader = 3 };

    // The thumbnail size of the canvas.
    static constexpr unsigned int m_uDefaultSize = 128;
    // The largest picture the reader may allocate, and the largest JPEG output.
    static constexpr std::size_t m_uMaxReadBytes = std::size_t(256) * 1024 * 1024;

    // The whole chain. out is set only when the result is not Failed.
    static source load(const QString& path, unsigned int size, QImage& out);

    // The single steps, for callers and tests that need one of them.
    static bool loadExif(const QString& path, unsigned int size, QImage& out);
    static bool loadJpeg(const QString& path, unsigned int size, QImage& out);
    static bool loadJpeg(const unsigned char* data, std::size_t length, unsigned int size, QImage& out);
    static bool loadReader(const QString& path, unsigned int size, QImage& out);
    static bool loadReader(QIODevice* device, unsigned int size, QImage& out);

    // The chain for bytes in memory (a downloaded picture): the scaled JPEG decode,
    // then the reader, with the same limits. Answers Jpeg, Reader or Failed.
    static source loadData(const QByteArray& data, unsigned int size, QImage& out);

    // The size the reader is asked for (invalid for an invalid input).
    static QSize fittedReadSize(const QSize& imageSize, unsigned int size);

    // Shows the fully transparent pixels of a picture with alpha as the grey
    // checkerboard (dark 85, bright 170, checks of 32 pixels); other pixels keep their
    // colour. A folder load applies it after the feature vector was computed, to
    // decoded pictures only. Pictures without alpha are left alone; answers whether
    // the picture was changed.
    static bool overCheckerBoard(QImage& picture);

    // "exif", "jpeg", "reader" or "failed".
    static const char* sourceName(source s);
};

#endif
