#include "thumbs/rawloader.h"

#include "thumbs/thumbnailloader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <libraw/libraw.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

bool fitsBudget(std::uint64_t w, std::uint64_t h)
{
    return w > 0 && h > 0 && w * h * 4 <= thumbnailLoader::m_uMaxReadBytes;
}

// libraw's flip, as dcraw defines it (4 swaps the axes, then 2 reverses the rows and 1
// the columns), as the EXIF orientation the loader turns upright. libraw reads the
// orientation tag n as flip "50132467"[n % 8]; this is the inverse of that table.
unsigned int exifOrientationOf(int flip)
{
    static constexpr unsigned int orientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? orientation[flip] : 1;
}

// The preview's size as stored: a JPEG's from its header, a bitmap's from libraw.
QSize storedSize(const libraw_thumbnail_t& t)
{
    if (t.tformat == LIBRAW_THUMBNAIL_BITMAP)
        return QSize(t.twidth, t.theight);
    if (t.tformat != LIBRAW_THUMBNAIL_JPEG)
        return QSize();
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(t.thumb, qsizetype(t.tlength)));
    QImageReader reader(&buffer, "jpeg");
    return reader.size();
}

// With S > 0 the picture at `fitted` (the JPEG path's size for the stored size, within
// thumbnailLoader::m_uMaxSide); S = 0: the preview at full size within the budget.
QImage decodeJpegPreview(const libraw_thumbnail_t& t, unsigned int S, const QSize& fitted)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(t.thumb);
    QImage picture;
    if (S > 0 && thumbnailLoader::loadJpeg(bytes, t.tlength, S, picture))
        return picture;
    // Previews no larger than S (the JPEG step leaves those to Qt), ones libjpeg cannot
    // finish (a truncated preview), or the full size: Qt's reader, which reads a
    // scaled size straight away.
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(t.thumb, qsizetype(t.tlength)));
    QImageReader reader(&buffer, "jpeg");
    const QSize size = S > 0 ? fitted : reader.size();
    if (!size.isValid() || !fitsBudget(unsigned(size.width()), unsigned(size.height())))
        return QImage();
    if (size != reader.size())
        reader.setScaledSize(size);
    picture = reader.read();
    return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
}

QImage decodeBitmapPreview(const libraw_thumbnail_t& t)
{
    const std::uint64_t w = t.twidth, h = t.theight;
    if (t.tcolors != 3 || !fitsBudget(w, h) || std::uint64_t(t.tlength) < w * h * 3)
        return QImage();
    const QImage wrapped(reinterpret_cast<const uchar*>(t.thumb), int(w), int(h), qsizetype(w * 3), QImage::Format_RGB888);
    return wrapped.convertToFormat(QImage::Format_RGB32);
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
    const QSize stored = storedSize(t);
    if (!stored.isValid() || (S > 0 && unsigned(std::max(stored.width(), stored.height())) < S))
        return false;
    const QSize fitted = S > 0 ? thumbnailLoader::jpegScaledSize(stored, S) : stored;
    if (!fitted.isValid())
        return false;
    QImage picture = t.tformat == LIBRAW_THUMBNAIL_JPEG ? decodeJpegPreview(t, S, fitted) : decodeBitmapPreview(t);
    if (picture.isNull())
        return false;
    // Every route ends at the one fitted size, however the picture was decoded.
    if (S > 0 && picture.size() != fitted)
        picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out = thumbnailLoader::upright(picture, exifOrientationOf(raw->imgdata.sizes.flip));
    return true;
}
