/*
 * Checks reading the embedded preview and the orientation from the EXIF block of JPEG files,
 * through a stream and through a path. Most tests start from a good file built by the fixture,
 * vary its layout or patch single bytes, and pass it to extract or orientationOf. Failure shows as
 * a plain result: a null pointer for the preview, 1 for the orientation. The patched positions
 * rest on one byte map: segment length at 4, TIFF header with the byte order at 12, magic number
 * at 14, first directory offset at 16 and, by default, its entry count at 20.
 */
#include "exifthumbnailextractor.h"

#include "common/exiffixture.h"
#include "common/processtempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace exifFixture;

namespace {

std::unique_ptr<exifThumbnail> extract(const bytes& file)
{
    std::istringstream in(std::string(file.begin(), file.end()), std::ios::binary);
    return exifThumbnailExtractor::extractExifThumbnail(in);
}

// The first two and last two bytes are the JPEG start and end markers. The length 9 is repeated in
// the hand-written 514 entries below and must change along with this array.
const bytes m_Preview = {0xFF, 0xD8, 1, 2, 3, 4, 5, 0xFF, 0xD9};

} // namespace

TEST(ExifThumbnail, BothByteOrdersYieldThePreviewBytes)
{
    for (bool little : {true, false}) {
        layout l;
        l.littleEndian = little;
        std::uint32_t offset = 0;
        const bytes file = jpegWithExif(l, m_Preview, {0xFF, 0xD9}, &offset);
        const auto result = extract(file);
        ASSERT_TRUE(result) << (little ? "II" : "MM");
        EXPECT_EQ(result->length, m_Preview.size());
        // The bytes at 12 + the offset of tag 513.
        EXPECT_TRUE(std::equal(m_Preview.begin(), m_Preview.end(), result->data.get()));
        EXPECT_TRUE(std::equal(file.begin() + 12 + offset, file.begin() + 12 + offset + 9, result->data.get()));
    }
}

TEST(ExifThumbnail, DirectoryVariantsThatStillHoldAPreview)
{
    // Extra tags are skipped; a first directory not at 8 is sought; the preview may lie
    // anywhere in the file (here in the rest after the segment).
    for (bool little : {true, false}) {
        layout padded;
        padded.littleEndian = little;
        padded.firstOffset = 16;
        EXPECT_TRUE(extract(jpegWithExif(padded, m_Preview))) << little;

        layout extra;
        extra.littleEndian = little;
        // Counted from the TIFF header: 8 bytes of header, a first directory of two 12-byte
        // entries between its 2-byte count and 4-byte link, then the same frame around five
        // entries, which makes 104.
        const std::uint32_t previewAt = 8 + 2 + 2 * 12 + 4 + 2 + 5 * 12 + 4;
        // Each entry is tag, type, count and value. Length tag 514 stands before offset tag 513
        // here, so the reader may not rely on their order.
        extra.second = {{256, 4, 1, 160}, {259, 3, 1, 6}, {282, 5, 1, 0}, {514, 4, 1, 9}, {513, 4, 1, previewAt}};
        const auto r = extract(jpegWithExif(extra, m_Preview));
        ASSERT_TRUE(r) << little;
        EXPECT_EQ(r->data[2], 1);
    }
}

TEST(ExifThumbnail, FilesWithoutAUsablePreview)
{
    // Each case changes one aspect of an otherwise good layout, so a refusal points to a single
    // cause.
    const auto with = [](auto change) {
        layout l;
        change(l);
        return jpegWithExif(l, m_Preview);
    };
    // That is 80, and it holds only while the second directory has three entries.
    const std::uint32_t at = 8 + 2 + 24 + 4 + 2 + 36 + 4; // where the preview lies
    const struct {
        const char* what;
        bytes file;
    } cases[] = {
        {"APP0 segment first", with([](layout& l) { l.app = 0xE0; })},
        {"only one directory", with([](layout& l) { l.noSecondDirectory = true; })},
        {"uncompressed preview", with([&](layout& l) { l.second = {{259, 3, 1, 1}, {513, 4, 1, at}, {514, 4, 1, 9}}; })},
        {"two entries only", with([&](layout& l) { l.second = {{513, 4, 1, at}, {514, 4, 1, 9}}; })},
        {"length missing", with([&](layout& l) { l.second = {{259, 3, 1, 6}, {513, 4, 1, at}, {256, 4, 1, 9}}; })},
        {"offset of type short", with([&](layout& l) { l.second = {{259, 3, 1, 6}, {513, 3, 1, at}, {514, 4, 1, 9}}; })},
        {"length count 2", with([&](layout& l) { l.second = {{259, 3, 1, 6}, {513, 4, 1, at}, {514, 4, 2, 9}}; })},
        {"first directory offset 7", with([](layout& l) { l.firstOffset = 7; })},
        // hostile offsets and lengths: must not allocate or read what the tags claim
        {"length beyond the file", with([&](layout& l) { l.second = previewEntries(at, 0xFFFFFFF0u); })},
        {"length one past the end", with([&](layout& l) { l.second = previewEntries(at, 12); })},
        {"offset beyond the file", with([&](layout& l) { l.second = previewEntries(0xFFFFFFF0u, 9); })},
        {"empty preview", with([&](layout& l) { l.second = previewEntries(at, 0); })},
        {"second directory beyond the file", with([](layout& l) { l.secondOffset = 0x7FFFFFF0u; })},
        // the second directory pointing back at the first: read once, no tags found
        {"second directory is the first", with([](layout& l) { l.secondOffset = 8; })},
        {"empty stream", {}},
        {"start of image only", {0xFF, 0xD8}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(extract(c.file)) << c.what;

    // Byte order and magic number.
    bytes wrongMagic = jpegWithExif(layout{}, m_Preview);
    wrongMagic[14] = 0x2B;
    EXPECT_FALSE(extract(wrongMagic));
    bytes mixed = jpegWithExif(layout{}, m_Preview);
    // Read in little-endian order, the two bytes give 0x2A00 instead of 0x2A.
    mixed[14] = 0x00; // "II" with the big-endian magic
    mixed[15] = 0x2A;
    EXPECT_FALSE(extract(mixed));
    bytes unknownOrder = jpegWithExif(layout{}, m_Preview);
    unknownOrder[12] = 'X';
    EXPECT_FALSE(extract(unknownOrder));
    bytes farFirst = jpegWithExif(layout{}, m_Preview);
    farFirst[19] = 0x7F; // first directory offset 0x7F000008, far beyond the file
    EXPECT_FALSE(extract(farFirst));
    bytes shortSegment = jpegWithExif(layout{}, m_Preview);
    // Segment lengths are big-endian and count their own two bytes, so 3 leaves one byte, too few
    // for the EXIF identifier.
    shortSegment[4] = 0;
    shortSegment[5] = 3;
    EXPECT_FALSE(extract(shortSegment));

    // Every truncation of a good file fails cleanly.
    const bytes good = jpegWithExif(layout{}, m_Preview, {});
    // With nothing after the preview, the last byte of the file is the preview's own, so even the
    // shortest cut damages it; with a tail behind it, some cuts would still succeed.
    ASSERT_TRUE(extract(good));
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(extract(bytes(good.begin(), good.begin() + long(n)))) << n;
}

TEST(ExifThumbnail, HugeEntryCountIsBoundedByTheFile)
{
    // A first directory that claims 65535 entries skips past the end of the file.
    bytes file = jpegWithExif(layout{}, m_Preview);
    // A count of 65535 puts the link to the second directory 65535 * 12 = 786420 bytes further on.
    file[20] = 0xFF;
    file[21] = 0xFF;
    EXPECT_FALSE(extract(file));
}

TEST(ExifThumbnail, FromAPath)
{
    EXPECT_FALSE(exifThumbnailExtractor::extractExifThumbnail(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(exifThumbnailExtractor::extractExifThumbnail("/nonexistent/tavelin/photo.jpg"));
    const std::string path = processTempDir() + "exif_from_path.jpg";
    {
        layout l;
        l.littleEndian = false;
        const bytes file = jpegWithExif(l, m_Preview);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    }
    const auto result = exifThumbnailExtractor::extractExifThumbnail(path.c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->length, 9u);
    std::remove(path.c_str());
}

namespace {

unsigned int orientationOf(const bytes& file)
{
    std::istringstream in(std::string(file.begin(), file.end()), std::ios::binary);
    return exifThumbnailExtractor::orientation(in);
}

// A file whose EXIF block follows a JFIF APP0 segment.
bytes afterJfif(const bytes& exifFile)
{
    // The length 16 counts itself but not the marker, so the segment takes 18 bytes. It goes in
    // behind the two-byte start marker; the EXIF offsets stay valid because they count from the
    // TIFF header, which moves along from 12 to 30.
    const bytes app0 = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    bytes out(exifFile.begin(), exifFile.begin() + 2);
    out.insert(out.end(), app0.begin(), app0.end());
    out.insert(out.end(), exifFile.begin() + 2, exifFile.end());
    return out;
}

} // namespace

TEST(ExifOrientation, TagOfTheFirstDirectoryOrUpright)
{
    // Tag 0x112 counts only as one value of type short (3) from 1 to 8, whether it stands first or
    // last in the directory; the other rows fall back to 1.
    struct {
        std::vector<entry> first;
        bool little;
        unsigned int expected;
    } const cases[] = {
        {{{271, 2, 4, 0x41424344}, {0x112, 3, 1, 6}}, true, 6},
        {{{0x112, 3, 1, 8}}, false, 8},
        {{{0x112, 3, 1, 3}, {271, 2, 4, 0}}, false, 3},
        {{{0x112, 3, 1, 0}}, true, 1}, // outside 1-8: upright
        {{{0x112, 3, 1, 9}}, true, 1},
        {{{0x112, 3, 1, 0xFFFF}}, false, 1},
        {{{0x112, 4, 1, 6}}, true, 1},  // not a short
        {{{0x112, 3, 2, 6}}, true, 1},  // not one value
        {{{271, 2, 4, 0}}, true, 1},    // no tag
    };
    for (const auto& c : cases) {
        layout l;
        l.littleEndian = c.little;
        l.first = c.first;
        const bytes file = jpegWithExif(l, m_Preview);
        EXPECT_EQ(orientationOf(file), c.expected) << c.first.back().value;
        EXPECT_EQ(orientationOf(afterJfif(file)), c.expected) << "after JFIF " << c.first.back().value;
    }
}

TEST(ExifOrientation, HostileOrMissingBlocksAreUpright)
{
    layout l;
    l.first = {{0x112, 3, 1, 6}};
    const bytes file = jpegWithExif(l, m_Preview);
    // Without this check the upright results below would prove nothing.
    ASSERT_EQ(orientationOf(file), 6u);
    // The cuts fall after the start marker, inside the segment length, inside the byte order,
    // before the entry count, and in the entry at 22 after its tag and then before its value.
    for (std::size_t cut : {2u, 5u, 13u, 20u, 24u, 30u})
        EXPECT_EQ(orientationOf(bytes(file.begin(), file.begin() + long(cut))), 1u) << cut;

    bytes far = file;
    far[12 + 7] = 0x7F; // the first directory's offset (little-endian) far beyond the file
    EXPECT_EQ(orientationOf(far), 1u);
    layout many;
    many.first = {{0x112, 3, 1, 6}};
    bytes huge = jpegWithExif(many, m_Preview);
    huge[12 + 8] = 0xFF; // 65535 entries promised, a few present
    huge[12 + 9] = 0xFF;
    EXPECT_EQ(orientationOf(huge), 6u); // found before the entries run out
    // The low byte turns the tag from 0x112 into 0x111.
    huge[12 + 10] = 0x11; // its tag broken: the walk runs into the end of the file
    EXPECT_EQ(orientationOf(huge), 1u);
    EXPECT_EQ(orientationOf({0x89, 'P', 'N', 'G'}), 1u);
    EXPECT_EQ(orientationOf({}), 1u);
    EXPECT_EQ(exifThumbnailExtractor::orientation(static_cast<const char*>(nullptr)), 1u);
    EXPECT_EQ(exifThumbnailExtractor::orientation("/nonexistent/file.jpg"), 1u);
}
