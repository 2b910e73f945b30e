#include "exifthumbnailextractor.h"

#include <algorithm>
#include <fstream>
#include <new>

namespace {

// Offsets inside the TIFF structure count from its header, which follows the
// start-of-image marker, the APP1 marker, the segment length and "Exif\0\0".
constexpr std::uint64_t m_TiffStart = 12;

// Reads the fields of one TIFF structure in the byte order its header announces.
// Every read and seek is checked against the stream's length.
class tiffReader {
public:
    explicit tiffReader(std::istream& in) : m_in(in)
    {
        const std::streampos start = in.tellg();
        in.seekg(0, std::ios::end);
        const std::streampos end = in.tellg();
        in.seekg(start);
        m_bOk = start >= 0 && end >= start && in.good();
        m_uStart = m_bOk ? std::uint64_t(start) : 0;
        m_uLength = m_bOk ? std::uint64_t(end - start) : 0;
    }

    bool ok() const { return m_bOk; }
    void setLittleEndian(bool little) { m_bLittle = little; }
    std::uint64_t length() const { return m_uLength; }

    bool bytes(unsigned char* out, std::size_t n)
    {
        if (!m_bOk || !m_in.read(reinterpret_cast<char*>(out), std::streamsize(n)))
            return m_bOk = false;
        return true;
    }
    bool u16(std::uint32_t& v, bool bigEndian)
    {
        unsigned char b[2];
        if (!bytes(b, 2))
            return false;
        v = bigEndian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        return true;
    }
    bool u16(std::uint32_t& v) { return u16(v, !m_bLittle); }
    bool u32(std::uint32_t& v)
    {
        unsigned char b[4];
        if (!bytes(b, 4))
            return false;
        v = m_bLittle ? (std::uint32_t(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0])
                      : (std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
        return true;
    }
    // The 16-bit number at the start of a 4-byte value field.
    std::uint32_t shortOfValue(const unsigned char* field) const
    {
        return m_bLittle ? (field[1] << 8 | field[0]) : (field[0] << 8 | field[1]);
    }
    std::uint32_t longOfValue(const unsigned char* f) const
    {
        return m_bLittle ? (std::uint32_t(f[3]) << 24 | f[2] << 16 | f[1] << 8 | f[0])
                         : (std::uint32_t(f[0]) << 24 | f[1] << 16 | f[2] << 8 | f[3]);
    }
    // Whether n bytes from file offset pos lie inside the file.
    bool inside(std::uint64_t pos, std::uint64_t n) const { return pos <= m_uLength && n <= m_uLength - pos; }
    // Seeks to a file offset, if n bytes from there lie inside the file.
    bool seek(std::uint64_t pos, std::uint64_t n)
    {
        if (!m_bOk || !inside(pos, n) || !m_in.seekg(std::streamoff(m_uStart + pos)))
            return m_bOk = false;
        return true;
    }
    bool skip(std::uint64_t n)
    {
        const std::streampos here = m_in.tellg();
        if (!m_bOk || here < 0)
            return m_bOk = false;
        return seek(std::uint64_t(here) - m_uStart + n, 0);
    }

private:
    std::istream& m_in;
    bool m_bOk = false;
    bool m_bLittle = false;
    std::uint64_t m_uStart = 0;
    std::uint64_t m_uLength = 0;
};

// The TIFF byte order mark and the number 42 after it.
bool readByteOrder(tiffReader& r)
{
    unsigned char order[4];
    if (!r.bytes(order, 4))
        return false;
    if (order[0] == 'I') {
        r.setLittleEndian(true);
        return order[2] == 0x2A && order[3] == 0x00;
    }
    if (order[0] == 'M') {
        r.setLittleEndian(false);
        return order[2] == 0x00 && order[3] == 0x2A;
    }
    return false;
}

// The start of the file: the SOI and APP1 markers, the segment length, the "Exif"
// identifier and the TIFF byte order.
bool readHeader(tiffReader& r)
{
    unsigned char soi[4];
    if (!r.bytes(soi, 4) || soi[0] != 0xFF || soi[1] != 0xD8 || soi[2] != 0xFF || soi[3] != 0xE1)
        return false;
    std::uint32_t segmentLength = 0;
    if (!r.u16(segmentLength, true) || segmentLength <= 3)
        return false;
    unsigned char identifier[6];
    return r.bytes(identifier, 6) && readByteOrder(r);
}

// Orientation tag of the first image directory and its expected type and count.
constexpr std::uint32_t m_OrientationTag = 0x0112;
constexpr std::uint32_t m_ShortType = 3;
constexpr unsigned int m_Upright = 1;
constexpr unsigned int m_LastOrientation = 8;
// Segments looked at before the EXIF block: JFIF, ICC profiles, comments and the like.
constexpr int m_MaxSegmentsBeforeExif = 16;

// Finds the EXIF APP1 segment among the first segments after the start-of-image
// marker; answers the file offset of its TIFF header, 0 for none.
std::uint64_t exifTiffStart(tiffReader& r)
{
    unsigned char soi[2];
    if (!r.bytes(soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8)
        return 0;
    std::uint64_t pos = 2;
    for (int i = 0; i < m_MaxSegmentsBeforeExif; ++i) {
        unsigned char marker[2];
        std::uint32_t length = 0;
        if (!r.seek(pos, 4) || !r.bytes(marker, 2) || marker[0] != 0xFF || !r.u16(length, true) || length < 2)
            return 0;
        const bool appOrComment = (marker[1] >= 0xE0 && marker[1] <= 0xEF) || marker[1] == 0xFE;
        if (!appOrComment)
            return 0; // the image data begins: no EXIF block in front of it
        unsigned char identifier[6];
        if (marker[1] == 0xE1 && length >= 2 + 6 + 8 && r.bytes(identifier, 6) &&
            std::equal(identifier, identifier + 6, "Exif\0\0"))
            return pos + 4 + 6;
        pos += 2 + std::uint64_t(length);
    }
    return 0;
}

unsigned int readOrientation(tiffReader& r)
{
    const std::uint64_t tiff = exifTiffStart(r);
    std::uint32_t first = 0, entries = 0;
    if (tiff == 0 || !r.seek(tiff, 8) || !readByteOrder(r) || !r.u32(first) || !r.seek(tiff + first, 2) ||
        !r.u16(entries))
        return m_Upright;
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint32_t tag = 0, type = 0, count = 0;
        unsigned char value[4];
        if (!r.u16(tag) || !r.u16(type) || !r.u32(count) || !r.bytes(value, 4))
            return m_Upright;
        if (tag == m_OrientationTag) {
            const std::uint32_t v = r.shortOfValue(value);
            return type == m_ShortType && count == 1 && v >= m_Upright && v <= m_LastOrientation ? v : m_Upright;
        }
    }
    return m_Upright;
}

// Skips the first image directory and answers the offset of the second, 0 for none.
std::uint32_t secondDirectoryOffset(tiffReader& r)
{
    std::uint32_t first = 0;
    if (!r.u32(first) || first <= 7)
        return 0;
    if (first != 8 && !r.seek(m_TiffStart + first, 2))
        return 0;
    std::uint32_t entries = 0, next = 0;
    if (!r.u16(entries) || !r.skip(std::uint64_t(entries) * 12) || !r.u32(next))
        return 0;
    return next;
}

struct previewLocation {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The second directory must describe a JPEG-compressed preview: its compression,
// offset and length tags.
bool readPreviewTags(tiffReader& r, std::uint32_t directory, previewLocation& where)
{
    std::uint32_t entries = 0;
    if (!r.seek(m_TiffStart + directory, 2) || !r.u16(entries) || entries <= 2)
        return false;
    bool compression = false, offset = false, length = false;
    for (std::uint32_t i = 0; i < entries && !(compression && offset && length); ++i) {
        std::uint32_t tag = 0, type = 0, count = 0;
        unsigned char value[4];
        if (!r.u16(tag) || !r.u16(type) || !r.u32(count) || !r.bytes(value, 4))
            return false;
        switch (tag) {
        case 259:
            if (type != 3 || count != 1 || r.shortOfValue(value) != 6)
                return false;
            compression = true;
            break;
        case 513:
        case 514:
            if (type != 4 || count != 1)
                return false;
            (tag == 513 ? where.offset : where.length) = r.longOfValue(value);
            (tag == 513 ? offset : length) = true;
            break;
        default:
            break;
        }
    }
    return compression && offset && length;
}

} // namespace

std::unique_ptr<exifThumbnail> exifThumbnailExtractor::extractExifThumbnail(std::istream& in)
{
    tiffReader r(in);
    if (!r.ok() || !readHeader(r))
        return nullptr;
    const std::uint32_t directory = secondDirectoryOffset(r);
    previewLocation where;
    if (directory == 0 || !readPreviewTags(r, directory, where))
        return nullptr;
    // The preview bytes, bounded by the file: the tags cannot make us allocate or
    // read more than it holds.
    if (where.length == 0 || !r.seek(m_TiffStart + where.offset, where.length))
        return nullptr;
    auto result = std::make_unique<exifThumbnail>();
    result->data.reset(new (std::nothrow) unsigned char[where.length]);
    if (!result->data || !r.bytes(result->data.get(), where.length))
        return nullptr;
    result->length = where.length;
    return result;
}

std::unique_ptr<exifThumbnail> exifThumbnailExtractor::extractExifThumbnail(const char* path)
{
    if (!path)
        return nullptr;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return nullptr;
        return extractExifThumbnail(in);
    } catch (...) {
        return nullptr;
    }
}

unsigned int exifThumbnailExtractor::orientation(std::istream& in)
{
    tiffReader r(in);
    return r.ok() ? readOrientation(r) : m_Upright;
}

unsigned int exifThumbnailExtractor::orientation(const char* path)
{
    if (!path)
        return m_Upright;
    try {
        std::ifstream in(path, std::ios::binary);
        return in ? orientation(in) : m_Upright;
    } catch (...) {
        return m_Upright;
    }
}
