#ifndef TAVELIN_TESTS_PNGFIXTURE_H
#define TAVELIN_TESTS_PNGFIXTURE_H

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include <array>
#include <cstdint>

// PNG files built chunk by chunk, for the hostile-file cases: chunks whose length
// field claims more than they hold, oversized and compressed ancillary chunks.
namespace pngFixture {

inline std::uint32_t crc32(const QByteArray& bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (const char b : bytes)
        c = table[(c ^ std::uint8_t(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

inline QByteArray bigEndian(std::uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// A whole chunk: length, type, data, CRC.
inline QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return bigEndian(std::uint32_t(data.size())) + typed + bigEndian(crc32(typed));
}

// A zlib stream of data, as PNG's compressed chunks hold it (qCompress puts the
// length in front).
inline QByteArray zlibStream(const QByteArray& data)
{
    return qCompress(data, 9).mid(4);
}

inline QByteArray signature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

// A real PNG of w x h pixels as Qt writes it.
inline QByteArray picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(40, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picture with chunks put right after its IHDR (signature 8 bytes, IHDR 25).
inline QByteArray withChunks(const QByteArray& png, const QByteArray& chunks)
{
    return png.left(33) + chunks + png.mid(33);
}

// 94 bytes: a 1x1 header, then a chunk of `type` whose length field claims `claimed`
// bytes, followed by a keyword and a little text, and the end of the file.
inline QByteArray bomb(const char* type = "tEXt", std::uint32_t claimed = 0x7ffffff0u)
{
    const QByteArray start = picture(1, 1).left(33);
    QByteArray text = "Comment";
    text += '\0';
    text += QByteArray(94 - 33 - 8 - text.size(), 'x');
    return start + bigEndian(claimed) + QByteArray(type, 4) + text;
}

} // namespace pngFixture

#endif
