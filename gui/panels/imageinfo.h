#ifndef TAVELIN_IMAGEINFO_H
#define TAVELIN_IMAGEINFO_H

#include "thumbs/photometadata.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cstdint>

// What the info panel shows of the previewed image: a plain value that the preview
// sends whenever its picture changes.
struct _imageInfo {
    // The file's absolute path, or for an internet image the address of its page.
    QString path;
    // File name without folder; empty for internet images.
    QString fileName;
    // The file size as the preview formats it; empty for internet images.
    QString fileSize;
    // Not filled (null).
    QDateTime date;
    // Pixel size of the picture; 0 when unknown.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // What the file records of itself (camera, exposure, position); not ok for internet
    // images and files without readable metadata.
    photoMetadata metadata;
    bool loadFailed = false;
    bool internet = false;
    // False: the panels show nothing.
    bool valid = false;
};
using imageInfo = _imageInfo;

Q_DECLARE_METATYPE(imageInfo)

#endif
