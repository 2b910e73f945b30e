/*
 * Writes image records to a QDataStream and reads them back, including records of older layouts.
 * The picture travels as JPEG bytes: encodeJpegData() or the write operator makes them from
 * m_Thumb, and decodeJpegData() turns them back into pixels and hands the size to the engine
 * record. Reading checks the version first and then follows that layout; a feature vector of
 * another format is skipped and flagged, so the rest of the record stays usable. Errors show only
 * in the stream's status, which a caller has to check after reading.
 */
#include "thumbs/thumbnail.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>

#include <array>

namespace {

// Written ahead of the vector and compared in read(): a record with another count has its vector
// skipped and is flagged for recomputation.
constexpr std::int32_t g_FeatureCount = 99;

QByteArray encodeJpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding gives empty bytes; written to a stream, they come back as a null picture,
    // because decodeJpegData() treats empty data like undecodable data.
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
    // The cap keeps the int argument from overflowing. A block longer than INT_MAX bytes is
    // therefore never skipped whole and ends as ReadPastEnd.
    if (stream.skipRawData(int(qMin<qint64>(bytes, INT_MAX))) != bytes)
        stream.setStatus(QDataStream::ReadPastEnd);
}

} // namespace

void thumbnail::setBaseMembers()
{
    setWidth(std::uint32_t(m_Thumb.width()));
    setHeight(std::uint32_t(m_Thumb.height()));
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
    m_Thumb = QImage();
    if (!m_JpegData.isEmpty() && m_Thumb.loadFromData(m_JpegData, "JPEG")) {
        // The record always holds 32-bit pixels (a grey JPEG decodes to 8 bits).
        if (m_Thumb.format() != QImage::Format_RGB32 && m_Thumb.format() != QImage::Format_ARGB32)
            m_Thumb = m_Thumb.convertToFormat(QImage::Format_RGB32);
    } else {
        m_Thumb = QImage();
    }
    setBaseMembers();
}

void thumbnail::encodeJpegData()
{
    // Existing bytes win even when m_Thumb has changed since, so code that replaces the picture
    // has to clear m_JpegData first.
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
    if (noPicture == 0) {
        stream >> m_JpegData;
        if (decodePicture)
            decodeJpegData();
    }

    std::uint32_t flags = 0;
    stream >> flags;
    // Validity must be established anew in each run, so the bit is dropped: stored flags 0x120
    // become 0x100.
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
            // The item size of 4 presumes a stream set to single precision, where a float takes 4
            // bytes.
            skipCounted(stream, featureCount, 4);
            m_uFlags |= m_IsOutVersionedFlag;
        }
    }

    // The record may be reused, so an earlier result's values must not survive when the stream
    // holds no Yahoo part, as in version 1.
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

    if (decodePicture)
        setBaseMembers();
}

QDataStream& operator<<(QDataStream& stream, const thumbnail& record)
{
    stream << thumbnail::m_Version;
    // Presence is judged by m_Thumb, not by m_JpegData: a record read with decodePicture false has
    // to be decoded before it is written, or its picture is stored as missing.
    const bool noPicture = record.m_Thumb.isNull();
    stream << std::int32_t(noPicture ? 1 : 0);
    if (!noPicture)
        stream << (record.m_JpegData.isEmpty() ? encodeJpeg(record.m_Thumb) : record.m_JpegData);
    stream << std::uint32_t(record.m_uFlags);
    stream << std::int32_t(thumbnail::majorVersion()) << g_FeatureCount;
    const float* features = record.featureData();
    for (std::int32_t i = 0; i < g_FeatureCount; ++i)
        stream << features[i];
    if (record.m_uFlags & thumbnail::m_INetFlag)
        stream << record.m_YahooResult;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, thumbnail& record)
{
    record.read(stream, true);
    return stream;
}
