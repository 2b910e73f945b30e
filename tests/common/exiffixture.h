#ifndef TAVELIN_TESTS_EXIFFIXTURE_H
#define TAVELIN_TESTS_EXIFFIXTURE_H

// Writes the bytes of a JPEG file whose APP1 segment holds an EXIF block with a
// preview, in either byte order, so that tests need no binary fixture files.

#include <cstdint>
#include <string>
#include <vector>

namespace exifFixture {

using bytes = std::vector<unsigned char>;

struct entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

// The usual preview directory: JPEG compression, offset and length of the preview.
inline std::vector<entry> previewEntries(std::uint32_t offset, std::uint32_t length)
{
    return {{259, 3, 1, 6}, {513, 4, 1, offset}, {514, 4, 1, length}};
}

struct layout {
    bool littleEndian = true;
    // Entries of the second directory; empty: previewEntries() pointing at the preview.
    std::vector<entry> second;
    bool noSecondDirectory = false;
    // Overrides of the computed values, for hostile files (0: computed).
    std::uint32_t secondOffset = 0;
    std::uint32_t firstOffset = 0;
    unsigned int firstEntries = 2;
    // Entries of the first directory instead of firstEntries dummy ones (an
    // orientation tag, for example).
    std::vector<entry> first;
    std::uint16_t app = 0xE1; // the marker of the first segment
};

class writer {
public:
    explicit writer(bool little) : m_bLittle(little) {}
    void u8(unsigned v) { m_out.push_back(static_cast<unsigned char>(v)); }
    void u16(unsigned v)
    {
        if (m_bLittle) {
            u8(v & 0xFF);
            u8(v >> 8 & 0xFF);
        } else {
            u8(v >> 8 & 0xFF);
            u8(v & 0xFF);
        }
    }
    void u32(std::uint32_t v)
    {
        if (m_bLittle) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    }
    void put(const bytes& b) { m_out.insert(m_out.end(), b.begin(), b.end()); }
    void entryOf(const entry& e)
    {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        if (e.type == 3) { // a short sits at the start of the value field
            u16(e.value);
            u16(0);
        } else {
            u32(e.value);
        }
    }
    bytes& out() { return m_out; }

private:
    bool m_bLittle;
    bytes m_out;
};

// The TIFF structure: header, first directory (dummy entries), second directory,
// then the preview. Offsets count from the TIFF header.
inline bytes tiff(const layout& l, const bytes& preview, std::uint32_t* previewOffset = nullptr)
{
    writer w(l.littleEndian);
    w.u8(l.littleEndian ? 'I' : 'M');
    w.u8(l.littleEndian ? 'I' : 'M');
    w.u16(0x2A);
    const std::uint32_t first = l.firstOffset ? l.firstOffset : 8;
    w.u32(first);
    while (w.out().size() < 8 || (l.firstOffset && w.out().size() < l.firstOffset))
        w.u8(0);
    const unsigned int firstCount = l.first.empty() ? l.firstEntries : unsigned(l.first.size());
    const std::uint32_t firstSize = 2 + 12 * firstCount + 4;
    const std::uint32_t second = first + firstSize;
    std::vector<entry> entries = l.second;
    const std::size_t count = entries.empty() ? 3 : entries.size();
    const std::uint32_t previewAt = second + 2 + 12 * std::uint32_t(count) + 4;
    if (entries.empty())
        entries = previewEntries(previewAt, std::uint32_t(preview.size()));
    if (previewOffset)
        *previewOffset = previewAt;

    w.u16(firstCount);
    for (unsigned int i = 0; i < firstCount; ++i)
        w.entryOf(l.first.empty() ? entry{271, 2, 4, 0x41424344} : l.first[i]); // dummy: a "Make" entry of 4 bytes
    w.u32(l.noSecondDirectory ? 0 : (l.secondOffset ? l.secondOffset : second));
    w.u16(unsigned(entries.size()));
    for (const entry& e : entries)
        w.entryOf(e);
    w.u32(0);
    w.put(preview);
    return w.out();
}

// A whole file: start of image, the APP1 segment, then rest (a JPEG without its
// start-of-image marker, or anything else).
inline bytes jpegWithExif(const layout& l, const bytes& preview, const bytes& rest = {0xFF, 0xD9},
                          std::uint32_t* previewOffset = nullptr)
{
    const bytes t = tiff(l, preview, previewOffset);
    bytes out = {0xFF, 0xD8, 0xFF, static_cast<unsigned char>(l.app)};
    const std::size_t segment = 2 + 6 + t.size();
    out.push_back(static_cast<unsigned char>(segment >> 8 & 0xFF));
    out.push_back(static_cast<unsigned char>(segment & 0xFF));
    const char id[6] = {'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), id, id + 6);
    out.insert(out.end(), t.begin(), t.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

} // namespace exifFixture

#endif
