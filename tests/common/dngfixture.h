#ifndef TAVELIN_TESTS_DNGFIXTURE_H
#define TAVELIN_TESTS_DNGFIXTURE_H

// Writes a small DNG file: a little-endian TIFF whose first directory is a JPEG
// preview (with the orientation tag) and whose sub-directory holds a tiny
// uncompressed Bayer image, as cameras and converters write them. No camera RAW file
// ships in Debian, and the loader only needs the structure that leads to the preview.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dngFixture {

using bytes = std::vector<unsigned char>;

struct layout {
    bytes preview;                    // JPEG bytes of the preview
    std::uint16_t previewWidth = 0;   // as the tags claim it
    std::uint16_t previewHeight = 0;
    std::uint16_t orientation = 1;
    // Overrides for hostile files (0: the real values).
    std::uint32_t previewOffset = 0;
    std::uint32_t previewLength = 0;
    bool withPreview = true;
};

class tiffWriter {
public:
    void u8(unsigned v) { m_out.push_back(static_cast<unsigned char>(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8(v >> 8 & 0xFF); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void put(const bytes& b) { m_out.insert(m_out.end(), b.begin(), b.end()); }
    std::uint32_t size() const { return std::uint32_t(m_out.size()); }
    void patch32(std::uint32_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out[at + i] = static_cast<unsigned char>(v >> (8 * i) & 0xFF);
    }
    bytes& out() { return m_out; }

private:
    bytes m_out;
};

struct tag {
    std::uint16_t id, type;
    std::uint32_t count, value; // value: the number itself (fits 4 bytes) or an offset
};

// Writes a directory at the current end; answers the position of its next-directory field.
inline std::uint32_t directory(tiffWriter& w, const std::vector<tag>& tags)
{
    w.u16(unsigned(tags.size()));
    for (const tag& t : tags) {
        w.u16(t.id);
        w.u16(t.type);
        w.u32(t.count);
        if (t.type == 3 && t.count == 1) {
            w.u16(t.value);
            w.u16(0);
        } else {
            w.u32(t.value);
        }
    }
    const std::uint32_t next = w.size();
    w.u32(0);
    return next;
}

inline bytes dng(const layout& l)
{
    constexpr std::uint16_t byteType = 1, asciiType = 2, shortType = 3, longType = 4;
    constexpr std::uint32_t rawWidth = 32, rawHeight = 32; // libraw takes nothing smaller than 22
    tiffWriter w;
    w.u8('I');
    w.u8('I');
    w.u16(42);
    w.u32(8);
    // Data first, directories after it, so that every offset is known when written.
    const std::uint32_t make = w.size();
    w.put({'T', 'a', 'v', 'e', 'l', 'i', 'n', 0});
    const std::uint32_t model = w.size();
    w.put({'T', 'e', 's', 't', ' ', 'D', 'N', 'G', 0, 0});
    const std::uint32_t bits = w.size();
    w.u16(8);
    w.u16(8);
    w.u16(8);
    const std::uint32_t preview = w.size();
    w.put(l.preview);
    if (w.size() % 2)
        w.u8(0);
    const std::uint32_t raw = w.size();
    for (std::uint32_t i = 0; i < rawWidth * rawHeight; ++i)
        w.u16(0x0800 + (i % 7) * 64);
    const std::uint32_t ifd0 = w.size();
    w.patch32(4, ifd0);
    std::vector<tag> first = {
        {271, asciiType, 8, make},
        {272, asciiType, 10, model},
        {330, longType, 1, 0}, // patched below: the sub-directory of the raw image
        {50706, byteType, 4, 0x00000401}, // DNG version 1.4.0.0
        {50708, asciiType, 8, make},
    };
    if (l.withPreview) {
        const std::vector<tag> image = {
            {254, longType, 1, 1}, // a reduced-resolution image: the preview
            {256, longType, 1, l.previewWidth},
            {257, longType, 1, l.previewHeight},
            {258, shortType, 3, bits},
            {259, shortType, 1, 7}, // JPEG
            {262, shortType, 1, 6}, // YCbCr
            {273, longType, 1, l.previewOffset ? l.previewOffset : preview},
            {274, shortType, 1, l.orientation},
            {277, shortType, 1, 3},
            {278, longType, 1, l.previewHeight},
            {279, longType, 1, l.previewLength ? l.previewLength : std::uint32_t(l.preview.size())},
        };
        first.insert(first.begin(), image.begin(), image.end());
    }
    // TIFF directories list their tags in ascending order.
    std::sort(first.begin(), first.end(), [](const tag& a, const tag& b) { return a.id < b.id; });
    const auto subIfd = std::find_if(first.begin(), first.end(), [](const tag& t) { return t.id == 330; });
    const std::uint32_t subIfdValue = ifd0 + 2 + 12 * std::uint32_t(subIfd - first.begin()) + 8;
    directory(w, first);
    w.patch32(subIfdValue, w.size());
    directory(w, {
                     {254, longType, 1, 0},
                     {256, longType, 1, rawWidth},
                     {257, longType, 1, rawHeight},
                     {258, shortType, 1, 16},
                     {259, shortType, 1, 1},
                     {262, shortType, 1, 32803}, // colour filter array
                     {273, longType, 1, raw},
                     {277, shortType, 1, 1},
                     {278, longType, 1, rawHeight},
                     {279, longType, 1, rawWidth * rawHeight * 2},
                     {33421, shortType, 2, 0x00020002}, // a 2x2 pattern
                     {33422, byteType, 4, 0x02010100},  // red green / green blue
                     {50717, longType, 1, 4095},
                 });
    return w.out();
}

} // namespace dngFixture

#endif
