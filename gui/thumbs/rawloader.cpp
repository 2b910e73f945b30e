/*
 * Turns the preview embedded in a camera file into an upright picture. load opens the file,
 * unpacks the preview and hands libraw's buffer to one of two decoders, chosen by the preview's
 * format. Both return a 32-bit picture that owns its pixels, or a null one on failure. The turn
 * comes last, and out is written only on success.
 */
#include "thumbs/rawloader.h"

#include "thumbs/thumbnailloader.h"

#include <QFile>
#include <QFileInfo>

#include <libraw/libraw.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

bool fitsBudget(std::uint64_t w, std::uint64_t h)
{
    return w > 0 && h > 0 && w * h * 4 <= thumbnailLoader::m_uMaxReadBytes;
}

// libraw's flip: 3 half a turn, 5 a quarter anticlockwise, 6 a quarter clockwise;
// as the EXIF orientation the loader turns upright.
unsigned int exifOrientationOf(int flip)
{
    // Flip 5 becomes 8, which upright turns by 270 degrees; a value not listed leaves the picture
    // as stored.
    switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
    }
}

QImage decodeJpegPreview(const libraw_thumbnail_t& t, unsigned int S)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(t.thumb);
    QImage picture;
    if (S > 0 && thumbnailLoader::loadJpeg(bytes, t.tlength, S, picture))
        return picture;
    // Previews no larger than S (the JPEG step leaves those to Qt), or the full size.
    picture = QImage::fromData(bytes, int(t.tlength), "JPG");
    if (picture.isNull() || !fitsBudget(unsigned(picture.width()), unsigned(picture.height())))
        return QImage();
    return picture.convertToFormat(QImage::Format_RGB32);
}

QImage decodeBitmapPreview(const libraw_thumbnail_t& t, unsigned int S)
{
    const std::uint64_t w = t.twidth, h = t.theight;
    // A 160x120 preview needs 57600 bytes; with fewer, the conversion below would read past
    // libraw's buffer.
    if (t.tcolors != 3 || !fitsBudget(w, h) || std::uint64_t(t.tlength) < w * h * 3)
        return QImage();
    // The rows are packed, so the stride is given: 161 pixels take 483 bytes, where QImage would
    // assume 484. wrapped only borrows the bytes; the conversion copies them, so the result
    // outlives the processor object.
    const QImage wrapped(reinterpret_cast<const uchar*>(t.thumb), int(w), int(h), qsizetype(w * 3), QImage::Format_RGB888);
    QImage picture = wrapped.convertToFormat(QImage::Format_RGB32);
    if (S > 0) {
        const QSize scaled = thumbnailLoader::jpegScaledSize(picture.size(), S);
        if (!scaled.isValid())
            return QImage();
        if (scaled != picture.size())
            picture = picture.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return picture;
}

} // namespace

bool rawLoader::load(const QString& path, unsigned int S, QImage& out)
{
    const qint64 fileSize = QFileInfo(path).size();
    // The processor object is large (several hundred KiB): not on a pool thread's stack.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS || raw->unpack_thumb() != LIBRAW_SUCCESS)
        return false;
    const libraw_thumbnail_t& t = raw->imgdata.thumbnail;
    if (!t.thumb || t.tlength == 0 || qint64(t.tlength) > fileSize)
        return false;
    QImage picture;
    if (t.tformat == LIBRAW_THUMBNAIL_JPEG)
        picture = decodeJpegPreview(t, S);
    else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP)
        picture = decodeBitmapPreview(t, S);
    if (picture.isNull() || (S > 0 && unsigned(std::max(picture.width(), picture.height())) < S))
        return false;
    // Scaling worked on the stored sides: at flip 6 a 504x378 picture leaves as 378x504.
    out = thumbnailLoader::upright(picture, exifOrientationOf(raw->imgdata.sizes.flip));
    return true;
}
