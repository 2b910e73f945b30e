#include "thumbs/thumbnail.h"

#include "lmfeaturelayout.h"
#include "imageerror.h"
#include "imageio.h"
#include "thumbs/largepicturecache.h"
#include "thumbs/thumbnailloader.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>
#include <array>
#include <vector>

namespace {

constexpr std::int32_t g_FeatureCount = std::int32_t(lumetra::featureLayout::m_uSize);

QByteArray encodeJpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", thumbnail::m_JpegQuality))
        return QByteArray();
    return bytes;
}

// Skips a block whose length comes from the stream itself. A length larger than what
// the device still holds is corrupt data: refusing it at once keeps a hostile count
// from turning into billions of failed reads.
void skipCounted(QDataStream& stream, qint64 count, qint64 itemSize)
{
    if (stream.status() != QDataStream::Ok)
        return;
    const qint64 bytes = count * itemSize;
    QIODevice* device = stream.device();
    if (count < 0 || (device && !device->isSequential() && bytes > device->bytesAvailable())) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    if (stream.skipRawData(int(qMin<qint64>(bytes, INT_MAX))) != bytes)
        stream.setStatus(QDataStream::ReadPastEnd);
}

// The scale a stored picture is decoded at when it is wanted whole: 1/1, except for
// one beyond the thumbnail limit (written by an older version, or planted), which is
// read at the smallest DCT scale that still covers the limit and then shrunk to it,
// as a new thumbnail would be made.
unsigned int fullScale(unsigned int longer)
{
    unsigned int denom = 1;
    if (longer > thumbnailLoader::m_uMaxSide)
        while (denom < 8 && longer >= thumbnailLoader::m_uMaxSide * denom * 2)
            denom *= 2;
    return denom;
}

QSize outputSize(jpeg_decompress_struct& d, unsigned int denom)
{
    d.scale_num = 1;
    d.scale_denom = denom;
    jpeg_calc_output_dimensions(&d);
    return QSize(int(d.output_width), int(d.output_height));
}

// Decodes stored thumbnail bytes with libjpeg straight into the rows of a 32-bit
// picture (libjpeg-turbo writes blue, green, red and an opaque fourth byte), at the
// smallest DCT scale whose picture still covers atLeast (empty: the full picture;
// with forSmall, the small copy's size). fullSize receives the size of the full
// picture; with sizeOnly nothing else is done (the header alone is read). Qt's reader would do as well, but
// it serialises concurrent decodes, and a warm folder load decodes a whole table at
// once on all cores.
QImage decodeStored(const QByteArray& bytes, QSize atLeast, QSize* fullSize, bool forSmall = false,
                    bool sizeOnly = false)
{
    try {
        auto loader = imageIO::jpegGetLoader(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                             std::size_t(bytes.size()));
        jpeg_decompress_struct& d = loader->decompressor();
        d.out_color_space = JCS_EXT_BGRX;
        d.dct_method = JDCT_ISLOW; // the fastest with SIMD, and exact
        d.do_fancy_upsampling = FALSE;
        d.do_block_smoothing = FALSE;
        const unsigned int fullDenom = fullScale(std::max(d.image_width, d.image_height));
        const QSize full = thumbnailLoader::limitedSize(outputSize(d, fullDenom));
        if (fullSize)
            *fullSize = full;
        if (sizeOnly)
            return QImage();
        if (forSmall)
            atLeast = thumbnail::smallSize(full);
        unsigned int denom = fullDenom;
        if (!atLeast.isEmpty()) {
            for (unsigned int smaller = 8; smaller > fullDenom; smaller /= 2) {
                const QSize scaled = outputSize(d, smaller);
                if (scaled.width() >= atLeast.width() && scaled.height() >= atLeast.height()) {
                    denom = smaller;
                    break;
                }
            }
        }
        const QSize decoded = outputSize(d, denom);
        if (std::max(decoded.width(), decoded.height()) > int(thumbnailLoader::m_uMaxSide))
            return thumbnailLoader::decodeShrunk(d, thumbnailLoader::limitedSize(decoded));
        const std::size_t w = d.output_width;
        const std::size_t h = d.output_height;
        // The header's size comes from the file: never allocate beyond the loader's limit.
        if (w == 0 || h == 0 || w * h * 4 > thumbnailLoader::m_uMaxReadBytes || d.output_components != 4)
            return QImage();
        QImage picture(int(w), int(h), QImage::Format_RGB32);
        if (picture.isNull())
            return QImage();
        // All rows offered at once: asked for one row at a time, the upsampler of
        // subsampled pictures (the encoder's default) writes every other row into a
        // spare buffer and copies it out on the next call.
        std::vector<JSAMPROW> rows(h);
        for (std::size_t y = 0; y < h; ++y)
            rows[y] = picture.scanLine(int(y));
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height) {
            const JDIMENSION done = d.output_scanline;
            if (jpeg_read_scanlines(&d, rows.data() + done, d.output_height - done) == 0)
                return QImage();
        }
        jpeg_finish_decompress(&d);
        return picture;
    } catch (const imageError&) {
        return QImage();
    }
}

// The copy descriptor: its version (0 for none) and, for a version other than 0, its
// bytes as a counted block. A block of another version or size is skipped and leaves
// the descriptor invalid, to be computed again from the picture.
void writeCopyDescriptor(QDataStream& stream, const lumetra::copyDescriptor& d)
{
    if (!d.valid()) {
        stream << std::int32_t(0);
        return;
    }
    std::array<unsigned char, lumetra::copyDescriptor::m_uByteSize> bytes;
    d.toBytes(bytes.data());
    stream << std::int32_t(lumetra::copyDescriptor::m_uVersion) << std::int32_t(bytes.size());
    stream.writeRawData(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

void readCopyDescriptor(QDataStream& stream, lumetra::copyDescriptor& d)
{
    std::int32_t version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version == 0)
        return;
    std::int32_t size = 0;
    stream >> size;
    if (version != std::int32_t(lumetra::copyDescriptor::m_uVersion) ||
        size != std::int32_t(lumetra::copyDescriptor::m_uByteSize)) {
        skipCounted(stream, size, 1);
        return;
    }
    std::array<unsigned char, lumetra::copyDescriptor::m_uByteSize> bytes;
    if (stream.readRawData(reinterpret_cast<char*>(bytes.data()), int(bytes.size())) != int(bytes.size())) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return;
    }
    d.fromBytes(bytes.data());
}

} // namespace

void thumbnail::setBaseMembers()
{
    const QSize size = thumbSize();
    setWidth(std::uint32_t(size.width()));
    setHeight(std::uint32_t(size.height()));
}

QSize thumbnail::smallSize(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QSize();
    if (size.width() <= m_SmallSide && size.height() <= m_SmallSide)
        return size;
    const double scale = double(m_SmallSide) / std::max(size.width(), size.height());
    return QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
}

QImage thumbnail::makeSmall(const QImage& picture)
{
    const QSize size = smallSize(picture.size());
    if (!size.isValid())
        return QImage();
    // Opaque like the stored bytes the large picture comes back from (a folder load
    // has put transparent pixels over the checkerboard, keeping their alpha); the
    // conversion keeps the colour bytes. Qt's smooth scaling averages the covered
    // area when it shrinks.
    const QImage opaque = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    return size == opaque.size() ? opaque : opaque.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void thumbnail::keepSmall()
{
    if (m_Thumb.isNull())
        return;
    m_ThumbSize = m_Thumb.size();
    m_Small = makeSmall(m_Thumb);
    encodeJpegData();
    if (!m_JpegData.isEmpty())
        m_Thumb = QImage();
}

void thumbnail::dropThumb()
{
    m_ThumbSize = thumbSize();
    m_Thumb = QImage();
}

void thumbnail::dropPictures()
{
    m_ThumbSize = thumbSize();
    m_Thumb = QImage();
    m_Small = QImage();
    m_JpegData.clear();
}

void thumbnail::decodeSmall()
{
    m_Thumb = QImage();
    m_Small = QImage();
    QSize full;
    const QImage decoded = m_JpegData.isEmpty() ? QImage() : decodeStored(m_JpegData, QSize(), &full, true);
    const QSize size = smallSize(full);
    if (!decoded.isNull() && size.isValid()) {
        m_Small = decoded.size() == size ? decoded : decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_ThumbSize = full;
    } else {
        m_JpegData.clear();
        m_ThumbSize = QSize();
    }
    setBaseMembers();
}

void thumbnail::readSize()
{
    if (m_Thumb.isNull() && !m_JpegData.isEmpty()) {
        QSize full;
        decodeStored(m_JpegData, QSize(), &full, false, true);
        m_ThumbSize = full;
    }
    setBaseMembers();
}

QImage thumbnail::decodeLarge(const QSize& atLeast) const
{
    if (!m_Thumb.isNull())
        return m_Thumb;
    return decodeBytes(m_JpegData, atLeast);
}

QImage thumbnail::decodeBytes(const QByteArray& bytes, const QSize& atLeast)
{
    return bytes.isEmpty() ? QImage() : decodeStored(bytes, atLeast, nullptr);
}

QImage thumbnail::largePicture(largePictureCache& cache) const
{
    if (!m_Thumb.isNull())
        return m_Thumb;
    const qint64 key = pictureKey();
    if (key != 0) {
        const QImage held = cache.find(key, thumbSize());
        if (!held.isNull())
            return held;
    }
    const QImage picture = decodeLarge();
    if (key != 0 && !picture.isNull())
        cache.insert(key, picture);
    return picture;
}

QString thumbnail::nameToSort() const
{
    if (m_uFlags & m_INetFlag) {
        if (m_uFlags & m_IsFromYahooFlag)
            return m_YahooResult.clickUrl;
        return m_FlickrResult.photoPageURL();
    }
    return m_FileInfo.fileName();
}

void thumbnail::decodeJpegData()
{
    m_Thumb = m_JpegData.isEmpty() ? QImage() : decodeStored(m_JpegData, QSize(), nullptr);
    if (m_Thumb.isNull())
        m_JpegData.clear(); // written again as a record without picture
    m_ThumbSize = m_Thumb.size();
    setBaseMembers();
}

void thumbnail::encodeJpegData()
{
    if (m_JpegData.isEmpty() && !m_Thumb.isNull())
        m_JpegData = encodeJpeg(m_Thumb);
}

void thumbnail::read(QDataStream& stream, bool decodePicture)
{
    std::int32_t version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok)
        return;
    if (version < 1 || version > m_Version) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }

    std::int32_t noPicture = 0;
    stream >> noPicture;
    m_JpegData.clear();
    m_Thumb = QImage();
    m_Small = QImage();
    m_ThumbSize = QSize();
    if (noPicture == 0) {
        stream >> m_JpegData;
        if (decodePicture)
            decodeJpegData();
    }

    std::uint32_t flags = 0;
    stream >> flags;
    m_uFlags = flags & m_ValidMask;

    if (version <= 2) {
        skipCounted(stream, 16, 8);
        m_uFlags |= m_IsOutVersionedFlag;
    } else if (version == 3) {
        skipCounted(stream, 24, 8);
        m_uFlags |= m_IsOutVersionedFlag;
    } else {
        std::int32_t featureVersion = 0;
        std::int32_t featureCount = 0;
        stream >> featureVersion >> featureCount;
        if (featureVersion == std::int32_t(majorVersion()) && featureCount == g_FeatureCount) {
            std::array<float, g_FeatureCount> features{};
            for (float& f : features)
                stream >> f;
            if (stream.status() != QDataStream::Ok || !setFeatureData(std::uint32_t(featureVersion), features.data()))
                m_uFlags |= m_IsOutVersionedFlag;
        } else {
            skipCounted(stream, featureCount, 4);
            m_uFlags |= m_IsOutVersionedFlag;
        }
    }

    m_CopyDescriptor.clear();
    if (version >= 5)
        readCopyDescriptor(stream, m_CopyDescriptor);
    m_Taken = QDateTime();
    m_iRating = 0;
    m_bFactsRead = false;
    if (version >= 6) {
        // The date taken as the instant of the camera's clock read in local time, as
        // the metadata reader gives it (no zone is recorded).
        qint64 taken = 0;
        qint8 rating = 0;
        stream >> taken >> rating;
        if (stream.status() == QDataStream::Ok) {
            if (taken != std::numeric_limits<qint64>::min())
                m_Taken = QDateTime::fromMSecsSinceEpoch(taken);
            m_iRating = std::clamp(int(rating), -1, 5);
            m_bFactsRead = true;
        }
    }

    m_YahooResult.url.clear();
    m_YahooResult.clickUrl.clear();
    m_YahooResult.refererUrl.clear();
    m_YahooResult.thumbnailUrl.clear();
    m_YahooResult.width = 0;
    m_YahooResult.height = 0;
    if (version > 1 && (m_uFlags & m_INetFlag))
        stream >> m_YahooResult;

    // A vector that was not read is not valid, whatever the stored flags say.
    if (m_uFlags & m_IsOutVersionedFlag)
        m_uFlags &= m_ValidFeatureDataMask;
}

QDataStream& operator<<(QDataStream& stream, const thumbnail& record)
{
    stream << thumbnail::m_Version;
    // A record that dropped its picture still has the bytes it came from.
    const bool noPicture = record.m_Thumb.isNull() && record.m_JpegData.isEmpty();
    stream << std::int32_t(noPicture ? 1 : 0);
    if (!noPicture)
        stream << (record.m_JpegData.isEmpty() ? encodeJpeg(record.m_Thumb) : record.m_JpegData);
    stream << std::uint32_t(record.m_uFlags);
    stream << std::int32_t(thumbnail::majorVersion()) << g_FeatureCount;
    const float* features = record.featureData();
    for (std::int32_t i = 0; i < g_FeatureCount; ++i)
        stream << features[i];
    writeCopyDescriptor(stream, record.m_CopyDescriptor);
    stream << (record.m_Taken.isValid() ? record.m_Taken.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min())
           << qint8(record.m_iRating);
    if (record.m_uFlags & thumbnail::m_INetFlag)
        stream << record.m_YahooResult;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, thumbnail& record)
{
    record.read(stream, true);
    return stream;
}
