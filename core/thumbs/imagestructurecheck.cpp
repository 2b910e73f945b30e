#include "thumbs/imagestructurecheck.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QIODevice>

#include <cstring>

namespace {

constexpr char m_PngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qint64 m_SignatureBytes = 8;
constexpr quint32 m_MaxChunkLength = 0x7fffffff; // the largest length a chunk may state

// Reads exactly n bytes at pos; false when the device holds fewer.
bool readAt(QIODevice* device, qint64 pos, char* to, qint64 n)
{
    return device->seek(pos) && device->read(to, n) == n;
}

quint32 bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

bool isType(const char* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Ancillary chunks have a lower-case first letter.
bool isAncillary(const char* type)
{
    return (static_cast<unsigned char>(type[0]) & 0x20) != 0;
}

// The ancillary chunks that libpng reads whole into memory; it skips unknown ones in
// small pieces.
bool isKeptInMemory(const char* type)
{
    for (const char* name : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "pCAL", "sCAL", "eXIf"})
        if (isType(type, name))
            return true;
    return false;
}

// A chunk type for the log: its four letters, or its number when they are none.
QString typeName(const char* type)
{
    for (int i = 0; i < 4; ++i) {
        const char c = type[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return QStringLiteral("0x%1").arg(bigEndian32(type), 8, 16, QLatin1Char('0'));
    }
    return QString::fromLatin1(type, 4);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("imageStructureCheck", text);
}

// The chunk walk of a PNG file whose signature starts at `start`.
QString checkChunks(QIODevice* device, qint64 start)
{
    const qint64 end = device->size();
    for (qint64 pos = start + m_SignatureBytes; pos + 8 <= end;) {
        char header[8];
        if (!readAt(device, pos, header, 8))
            return QString();
        const quint32 length = bigEndian32(header);
        const char* type = header + 4;
        const QString name = typeName(type);
        if (length > m_MaxChunkLength)
            return tr("its %1 chunk claims %2 bytes, more than a chunk may hold").arg(name).arg(length);
        const qint64 chunkEnd = pos + 12 + qint64(length);
        if (chunkEnd > end) {
            // libpng streams the image data.
            if (isType(type, "IDAT"))
                return QString();
            return tr("its %1 chunk claims %2 bytes, more than the %3 of the file").arg(name).arg(length).arg(end);
        }
        if (isAncillary(type) && isKeptInMemory(type) && length > imageStructureCheck::m_MaxAncillaryBytes)
            return tr("its %1 chunk holds %2 bytes, more than the %3 allowed").arg(name).arg(length).arg(imageStructureCheck::m_MaxAncillaryBytes);
        if (isType(type, "IEND"))
            return QString();
        pos = chunkEnd;
    }
    return QString();
}

} // namespace

QString imageStructureCheck::problem(QIODevice* device)
{
    if (!device || !device->isOpen() || device->isSequential())
        return QString();
    const qint64 start = device->pos();
    char signature[m_SignatureBytes];
    QString found;
    if (readAt(device, start, signature, m_SignatureBytes) &&
        std::memcmp(signature, m_PngSignature, m_SignatureBytes) == 0)
        found = checkChunks(device, start);
    device->seek(start);
    return found;
}

QString imageStructureCheck::problem(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QString();
    return problem(&buffer);
}
