/*
 * Feeds generated picture files to thumbnailLoader and checks which route made the thumbnail: the
 * EXIF preview, the scaled JPEG decode, Qt's reader, or none. The helpers build the bytes in
 * memory, some with false sizes or an embedded preview, and writeFile puts them into the fixture's
 * temporary folder, from where load reads them. The tests compare the returned source as well as
 * size and colour, because two routes can give thumbnails of the same size. Expected sizes stand
 * in the tables as literal numbers, nearly all for a requested size of 128, so a change in the
 * rounding or in the choice of scale shows up here.
 */
#include "thumbs/thumbnailloader.h"

#include "common/cornerfixture.h"
#include "common/exiffixture.h"
#include "common/pngfixture.h"
#include "thumbs/imagestructurecheck.h"
#include "base/threadhandoff.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <sys/resource.h>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    // The buffer writes straight into bytes, so bytes is declared first and outlives it. A save
    // that fails shows only as an empty or short array.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    // A new QImage holds undefined pixels until it is filled. The default format has no alpha
    // channel; the tests of transparency pass one that has.
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE needs a void function and leaves just this helper, not the calling test. The
    // file is flushed and closed when it goes out of scope, so a load after the call sees the
    // whole content.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray toQt(const exifFixture::bytes& b)
{
    // The bytes are copied, so the result does not depend on b staying alive.
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

exifFixture::bytes fromQt(const QByteArray& b)
{
    return exifFixture::bytes(b.begin(), b.end());
}

// A JPEG file whose EXIF block holds preview; main is the picture proper.
QByteArray jpegWithPreview(const QByteArray& main, const QByteArray& preview, bool littleEndian)
{
    // The preview goes in as a complete JPEG. Of main, mid(2) leaves out the two bytes FF D8 that
    // open a JPEG, so what is handed on begins at its next marker. littleEndian chooses the byte
    // order of the EXIF data.
    exifFixture::layout l;
    l.littleEndian = littleEndian;
    return toQt(exifFixture::jpegWithExif(l, fromQt(preview), fromQt(main.mid(2))));
}

// Qt cannot write CMYK JPEGs; libjpeg can.
void writeCmykJpeg(const QString& path, int w, int h)
{
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager is set before jpeg_create_compress, because creating the object can
    // already report an error through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    // Components and colour space have to be known before jpeg_set_defaults, which derives the
    // colour space of the file from them. With JCS_CMYK it keeps the four channels as they are.
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    // One row serves for the whole picture: w pixels of four components, each 100. The loop hands
    // the same row to libjpeg h times, through p, as jpeg_write_scanlines takes an array of row
    // pointers.
    std::vector<unsigned char> row(std::size_t(w) * 4, 100);
    JSAMPROW p = row.data();
    for (int y = 0; y < h; ++y)
        jpeg_write_scanlines(&c, &p, 1);
    // Finishing writes out what libjpeg still holds in its buffer, so it comes before the object
    // is destroyed and before the file is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// A PNG whose header claims the given size; the data is that of a 1 x 1 picture.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    QByteArray png = encoded(filled(1, 1, Qt::red), "PNG");
    // IHDR starts at byte 8: length, "IHDR", width, height, ..., CRC over type and data
    auto put32 = [&](int at, quint32 v) {
        // PNG stores numbers with the high byte first: i = 0 takes bits 24 to 31. 30000 is 0x7530
        // and becomes 00 00 75 30.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i) & 0xFF);
    };
    put32(16, w);
    put32(20, h);
    // The CRC-32 of PNG starts with all bits set and is stored inverted. It covers the 4 bytes of
    // the type and the 13 of the data, bytes 12 to 28, and lies at 29. Without a new one a reader
    // could object to the checksum before it ever considers the size.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 12 + 4 + 13; ++i) {
        // The cast keeps a byte above 127 from being sign-extended into the upper bits of crc.
        crc ^= quint8(png[i]);
        // One round per bit: 0u - (crc & 1) is all ones when the lowest bit is set and zero
        // otherwise, so the polynomial is mixed in just for set bits, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    put32(29, ~crc);
    return png;
}

// A JPEG whose frame header claims the given size; the data is that of a 64 x 48
// picture, so libjpeg runs out of data and fills the rest.
QByteArray jpegClaiming(quint16 w, quint16 h, QColor colour = Qt::red)
{
    QByteArray jpeg = encoded(filled(64, 48, colour), "JPG");
    // FF C0 opens the frame header of a baseline JPEG. If it is not found the result is empty,
    // which the test using these bytes checks for. The height comes before the width, high byte
    // first: a height of 12000 is 0x2EE0, so the bytes at sof + 5 and sof + 6 become 2E and E0.
    const int sof = int(jpeg.indexOf(QByteArray("\xFF\xC0", 2)));
    if (sof < 0)
        return QByteArray();
    // marker, length (2), precision (1), height (2), width (2)
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w & 0xFF);
    return jpeg;
}

bool near(QRgb a, QColor b)
{
    // JPEG compression and colour conversion shift a flat colour slightly, hence the tolerance of
    // 4 per channel. Alpha is not compared.
    return std::abs(qRed(a) - b.red()) <= 4 && std::abs(qGreen(a) - b.green()) <= 4 &&
           std::abs(qBlue(a) - b.blue()) <= 4;
}

class ThumbnailLoader : public testing::Test {
protected:
    // Each test runs on a fixture object of its own, so names can repeat between tests; the folder
    // is removed with the object.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ThumbnailLoader, WorkedSizesOfTheJpegAndReaderSteps)
{
    // The sizes follow from the reductions 1/2, 1/4 and 1/8. 4000x3000 at 1/8 is 500x375. 1000x50
    // stops at 1/4, 250x13, as 1/8 would leave 125, less than the 128 asked for. 1000x20 stops at
    // 1/2, 500x10, as 1/4 would bring the shorter side to 5, below 8. 300x5 goes to the reader,
    // which enlarges it by 8/5 to 480x8.
    const QColor colour(200, 60, 30);
    const struct {
        const char* name;
        int w, h;
        const char* format;
        int outW, outH;
        thumbnailLoader::source source;
    } cases[] = {
        {"4000x3000.jpg", 4000, 3000, "JPG", 500, 375, thumbnailLoader::Jpeg},
        {"1000x50.jpeg", 1000, 50, "JPG", 250, 13, thumbnailLoader::Jpeg},
        {"1000x20.JPG", 1000, 20, "JPG", 500, 10, thumbnailLoader::Jpeg},
        {"200x10.jpg", 200, 10, "JPG", 200, 10, thumbnailLoader::Jpeg},
        {"300x5.jpg", 300, 5, "JPG", 480, 8, thumbnailLoader::Reader}, // 1/1 leaves 5 < 8
        {"128x96.jpg", 128, 96, "JPG", 128, 96, thumbnailLoader::Reader},
        {"64x48.jpg", 64, 48, "JPG", 128, 96, thumbnailLoader::Reader},
        // Longer than the limit: shrunk to it, the shorter side kept at 8.
        {"2000x3.png", 2000, 3, "PNG", 1024, 8, thumbnailLoader::Reader},
        {"3x600.png", 3, 600, "PNG", 8, 1024, thumbnailLoader::Reader},
        {"9000x900.jpg", 9000, 900, "JPG", 1024, 103, thumbnailLoader::Jpeg}, // 1/8 gives 1125x113
        {"64x48.png", 64, 48, "PNG", 128, 96, thumbnailLoader::Reader},
        {"400x300.bmp", 400, 300, "BMP", 128, 96, thumbnailLoader::Reader},
        {"4000x3000.jpg.png", 400, 300, "JPG", 128, 96, thumbnailLoader::Reader}, // a JPEG by content only
    };
    for (const auto& c : cases) {
        const QString file = path(c.name);
        // The format is given explicitly, so name and content can differ: the last case stores
        // JPEG data under a .png name and has to end in the reader.
        ASSERT_TRUE(filled(c.w, c.h, colour).save(file, c.format)) << c.name;
        QImage out;
        EXPECT_EQ(thumbnailLoader::load(file, 128, out), c.source) << c.name;
        EXPECT_EQ(out.size(), QSize(c.outW, c.outH)) << c.name;
        EXPECT_EQ(out.depth(), 32) << c.name;
        EXPECT_TRUE(near(out.pixel(out.width() / 2, out.height() / 2), colour)) << c.name;
        if (c.source == thumbnailLoader::Jpeg) {
            EXPECT_EQ(out.format(), QImage::Format_RGB32);
            EXPECT_EQ(qAlpha(out.pixel(out.width() - 1, out.height() - 1)), 255);
        }
    }
}

// A few KB that claim a huge picture give a thumbnail of at most 1024 pixels, without
// the full reduced picture ever being made; a preview larger than its main image is
// not taken.
TEST_F(ThumbnailLoader, ClaimedSizesStayWithinTheLimit)
{
    const QColor green(20, 200, 40);
    // The main picture at 1/4 is 160x120, and so is the same-size preview. The size cannot tell
    // the two apart, but the returned source can.
    const QByteArray main = encoded(filled(640, 480, Qt::red), "JPG");
    // 16000x12000 at 1/8 would be 2000x1500, still beyond 1024, so it shrinks further to 1024x768.
    // 600x20000 gives 75x2500 at 1/8, then 31x1024, since 75 * 1024 / 2500 is 30.7.
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
        thumbnailLoader::source source;
    } cases[] = {
        {"claims16000x12000.jpg", jpegClaiming(16000, 12000), {1024, 768}, thumbnailLoader::Jpeg},
        {"claims600x20000.jpg", jpegClaiming(600, 20000), {31, 1024}, thumbnailLoader::Jpeg},
        {"claims16000x12000_preview.jpg", jpegWithPreview(main, jpegClaiming(16000, 12000, green), true),
         {160, 120}, thumbnailLoader::Jpeg},
        {"larger_preview.jpg", jpegWithPreview(main, encoded(filled(1600, 1200, green), "JPG"), false),
         {160, 120}, thumbnailLoader::Jpeg},
        {"same_size_preview.jpg", jpegWithPreview(main, encoded(filled(640, 480, green), "JPG"), true),
         {160, 120}, thumbnailLoader::Exif},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // jpegClaiming returns an empty array when it finds no frame header; the test would then
        // be about an empty file instead of a false size.
        ASSERT_FALSE(c.bytes.isEmpty());
        writeFile(path(c.name), c.bytes);
        QImage out;
        EXPECT_EQ(thumbnailLoader::load(path(c.name), 128, out), c.source);
        EXPECT_EQ(out.size(), c.size);
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        EXPECT_EQ(qAlpha(out.pixel(0, 0)), 255);
    }
    // The shrunk decode is an average of what libjpeg delivers: the picture's colour
    // where there was data.
    QImage out;
    ASSERT_EQ(thumbnailLoader::load(path("claims16000x12000.jpg"), 128, out), thumbnailLoader::Jpeg);
    // The corner is sampled because the few blocks of the 64x48 picture fill just the start of the
    // first rows of the claimed one; further on libjpeg has made up the content.
    EXPECT_TRUE(near(out.pixel(0, 0), Qt::red));
}

TEST_F(ThumbnailLoader, FittedReadSize)
{
    // The longer side is brought to the requested size, then the whole is enlarged if the shorter
    // side falls below 8. The 1024 limit plays no part here: 2000x3 becomes 5333x8, whereas load
    // returns 1024x8 for it. An invalid or empty input gives the invalid default QSize.
    const struct {
        QSize in;
        unsigned int size;
        QSize out;
    } cases[] = {
        {{4000, 3000}, 128, {128, 96}},
        {{64, 48}, 128, {128, 96}},
        {{2000, 3}, 128, {5333, 8}},
        {{3, 600}, 128, {8, 1600}},
        {{1, 1}, 128, {128, 128}},
        {{128, 8}, 128, {128, 8}},
        {{100, 3}, 10, {267, 8}},
        {{-1, -1}, 128, {}},
        {{0, 10}, 128, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnailLoader::fittedReadSize(c.in, c.size), c.out) << c.in.width() << "x" << c.in.height();
}

TEST_F(ThumbnailLoader, ExifPreviewComesFirstWhenItIsLargerThanTheSize)
{
    // Red main picture, green preview: the colour of the thumbnail shows where its pixels came
    // from.
    const QByteArray main = encoded(filled(4000, 3000, Qt::red), "JPG");
    const QColor green(20, 200, 40);
    // The EXIF data can be stored in either byte order, marked II for little-endian and MM for
    // big-endian; both have to lead to the same preview.
    for (bool little : {true, false}) {
        const QString file = path(little ? "exif_ii.jpg" : "exif_mm.jpg");
        writeFile(file, jpegWithPreview(main, encoded(filled(320, 240, green), "JPG"), little));
        QImage out;
        EXPECT_EQ(thumbnailLoader::load(file, 128, out), thumbnailLoader::Exif) << little;
        EXPECT_EQ(out.size(), QSize(160, 120)); // 320 / 128 = 2.5: half size
        EXPECT_TRUE(near(out.pixel(80, 60), green));
    }

    // A preview no larger than the size: the file itself is decoded.
    const QString small = path("small_preview.jpg");
    // The preview is exactly as large as the requested size, the edge of the rule. The result is
    // then the 4000x3000 picture at 1/8.
    writeFile(small, jpegWithPreview(main, encoded(filled(128, 96, green), "JPG"), true));
    QImage out;
    EXPECT_EQ(thumbnailLoader::load(small, 128, out), thumbnailLoader::Jpeg);
    EXPECT_EQ(out.size(), QSize(500, 375));
    EXPECT_TRUE(near(out.pixel(10, 10), Qt::red));

    // A cut preview fails in the decoder (it runs out of bytes) and the file is used.
    const QByteArray preview = encoded(filled(320, 240, green), "JPG");
    const QString cut = path("cut_preview.jpg");
    writeFile(cut, jpegWithPreview(main, preview.left(preview.size() / 2), false));
    EXPECT_EQ(thumbnailLoader::load(cut, 128, out), thumbnailLoader::Jpeg);
    EXPECT_TRUE(near(out.pixel(10, 10), Qt::red));

    // Without a JPEG name the EXIF and JPEG steps are not tried.
    const QString named = path("exif_named.png");
    // The same kind of content that gave Exif above gives Reader under this name, so the steps are
    // chosen by the file's ending, while the reader recognises the JPEG by its content.
    writeFile(named, jpegWithPreview(main, preview, true));
    EXPECT_EQ(thumbnailLoader::load(named, 128, out), thumbnailLoader::Reader);
    EXPECT_EQ(out.size(), QSize(128, 96));
}

TEST_F(ThumbnailLoader, BrokenAndMislabelledFilesFallThrough)
{
    QByteArray noise(20000, 0);
    // A fixed seed makes the noise the same in every run, so its failure to look like a picture
    // does not vary.
    QRandomGenerator rng(5);
    for (char& b : noise)
        b = char(rng.bounded(256));
    const QByteArray jpeg = encoded(filled(400, 300, Qt::blue), "JPG");
    // 30000x30000 pixels of 4 bytes would take 3.6 GB, far beyond the reader's allocation limit.
    // bomb.jpg holds the same PNG bytes under a JPEG name, so it has to fail in the JPEG steps and
    // then in the reader as well.
    const struct {
        const char* name;
        QByteArray bytes;
        thumbnailLoader::source source;
    } cases[] = {
        {"png_named.jpg", encoded(filled(300, 200, Qt::blue), "PNG"), thumbnailLoader::Reader},
        {"noise.jpg", noise, thumbnailLoader::Failed},
        {"noise.png", noise, thumbnailLoader::Failed},
        {"empty.jpg", QByteArray(), thumbnailLoader::Failed},
        {"empty.png", QByteArray(), thumbnailLoader::Failed},
        {"soi_only.jpg", QByteArray("\xFF\xD8", 2), thumbnailLoader::Failed},
        {"bomb.png", pngClaiming(30000, 30000), thumbnailLoader::Failed},
        {"bomb.jpg", pngClaiming(30000, 30000), thumbnailLoader::Failed},
        {"wide.png", pngClaiming(2000000000, 1), thumbnailLoader::Failed},
    };
    for (const auto& c : cases) {
        const QString file = path(c.name);
        writeFile(file, c.bytes);
        // A small picture that no case could produce stands in the output, to show that a failed
        // load does not overwrite it.
        QImage out = filled(3, 3, Qt::yellow);
        EXPECT_EQ(thumbnailLoader::load(file, 128, out), c.source) << c.name;
        if (c.source == thumbnailLoader::Failed) {
            EXPECT_EQ(out.size(), QSize(3, 3)) << c.name << ": the picture is left alone";
        }
    }
    // The reader never allocates more than the limit for a lying header.
    EXPECT_EQ(QImageReader::allocationLimit(), 256);

    QImage out;
    EXPECT_EQ(thumbnailLoader::load(path("missing.jpg"), 128, out), thumbnailLoader::Failed);

    // CMYK cannot be converted to RGB by libjpeg; Qt's reader takes it.
    const QString cmyk = path("cmyk.jpg");
    writeCmykJpeg(cmyk, 300, 200);
    // Called directly, the JPEG step refuses the file; load then goes on to the reader, which fits
    // 300x200 into 128x85.
    EXPECT_FALSE(thumbnailLoader::loadJpeg(cmyk, 128, out));
    EXPECT_EQ(thumbnailLoader::load(cmyk, 128, out), thumbnailLoader::Reader);
    EXPECT_EQ(out.size(), QSize(128, 85));

    // In memory: whole, then cut in the middle of the entropy-coded data.
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    // 400x300 is halved to 200x150, as a quarter would leave 100 on the longer side.
    EXPECT_TRUE(thumbnailLoader::loadJpeg(data, std::size_t(jpeg.size()), 128, out));
    EXPECT_EQ(out.size(), QSize(200, 150));
    QImage untouched = filled(3, 3, Qt::yellow);
    // The last 40 bytes include the end marker. The pictures of jpegClaiming keep theirs and are
    // decoded with filled-in content, but data that simply stops counts as a failure and leaves
    // the output alone.
    EXPECT_FALSE(thumbnailLoader::loadJpeg(data, std::size_t(jpeg.size()) - 40, 128, untouched));
    EXPECT_EQ(untouched.size(), QSize(3, 3));
}

// The largest resident size this process has had so far, in bytes.
static long long peakResidentBytes()
{
    // The value is a high-water mark that does not fall when memory is released. Linux reports it
    // in units of 1024 bytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (long long)usage.ru_maxrss * 1024;
}

// A PNG chunk's length field is read by libpng, through Qt's reader, as what to
// allocate and clear: a 94-byte file claiming 2 GB cost 2 GB before libpng found the
// file short. Every path that decodes a file or downloaded bytes refuses it first.
TEST_F(ThumbnailLoader, PngChunksClaimingMoreThanTheFileOrTheirKindNeedsFailBeforeTheReader)
{
    using namespace pngFixture;
    const QByteArray png = picture(64, 48);
    // The largest size a text chunk may have: 16777216 bytes, as the message of the last hostile
    // case says.
    const qsizetype limit = qsizetype(imageStructureCheck::m_MaxAncillaryBytes);
    // The explicit length of 8 keeps the terminating zero, which in a PNG text chunk separates the
    // keyword from the text.
    const QByteArray key("Comment\0", 8);
    // The reason is a part of the expected message; just the first case spells out the 94 bytes of
    // the file too. The last case is one byte too long: 8 for the keyword and its zero plus limit
    // + 1 - 8 for the text, together 16777217.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } hostile[] = {
        {"tEXt", bomb("tEXt"), "tEXt chunk claims 2147483632 bytes, more than the 94 of the file"},
        {"zTXt", bomb("zTXt"), "zTXt chunk claims 2147483632 bytes"},
        {"iTXt", bomb("iTXt"), "iTXt chunk claims 2147483632 bytes"},
        {"sPLT", bomb("sPLT"), "sPLT chunk claims"},
        {"pCAL", bomb("pCAL"), "pCAL chunk claims"},
        {"a critical chunk", bomb("PLTE"), "PLTE chunk claims"},
        {"an unknown chunk", bomb("caBx"), "caBx chunk claims"},
        {"a length beyond 31 bits", bomb("tEXt", 0x80000000u), "claims 2147483648 bytes, more than a chunk may hold"},
        {"a type of no letters", bomb("\x01\x02\x03\x04"), "0x01020304 chunk claims"},
        {"a text one byte over the limit", withChunks(png, chunk("tEXt", key + QByteArray(limit + 1 - key.size(), 'a'))),
         "tEXt chunk holds 16777217 bytes, more than the 16777216 allowed"},
    };
    // Sends one picture through each entry point: load and loadFull from the file, loadData from
    // the bytes. failureReason must also give the very text of imageStructureCheck::problem, so
    // the file route and the memory route cannot drift apart.
    const auto refused = [this](const char* name, const QByteArray& bytes, const char* reason) {
        SCOPED_TRACE(name);
        const QString file = path("hostile.png");
        writeFile(file, bytes);
        QImage out;
        EXPECT_EQ(thumbnailLoader::load(file, 128, out), thumbnailLoader::Failed);
        EXPECT_TRUE(out.isNull());
        const QString why = thumbnailLoader::failureReason(file);
        EXPECT_TRUE(why.startsWith("its ") && why.contains(reason)) << qPrintable(why);
        EXPECT_TRUE(thumbnailLoader::loadFull(file).isNull());
        EXPECT_EQ(thumbnailLoader::loadData(bytes, 128, out), thumbnailLoader::Failed);
        EXPECT_EQ(imageStructureCheck::problem(bytes), why);
    };
    // The files of 94 bytes first, alone: each cost libpng 2 GB.
    const long long before = peakResidentBytes();
    // The 94-byte files run by themselves because the peak cannot go down again: a 16 MiB picture
    // handled first would already have raised it and could hide a large allocation.
    for (const auto& c : hostile)
        if (c.bytes.size() == 94)
            refused(c.name, c.bytes, c.reason);
    // 64 MiB leaves room for the ordinary work of loading and is still far below the 2 GB that a
    // single believed length would cost.
    EXPECT_LT(peakResidentBytes() - before, 64ll << 20);
    for (const auto& c : hostile)
        if (c.bytes.size() != 94)
            refused(c.name, c.bytes, c.reason);

    // What a real file holds still loads: texts and a profile up to their limit, an
    // unknown chunk larger than that (libpng skips it in small pieces), a compressed
    // text that inflates to 24 MiB (libpng stops inflating at its own limit of 8 MB),
    // and a picture cut off in its image data reads as far as the reader reads it
    // without the check.
    const QByteArray iccp = key + QByteArray(1, '\0') + zlibStream(QByteArray(600000, 'p'));
    // The layouts follow the PNG chunk kinds. In zTXt and iCCP a byte for the compression method,
    // 0, stands between the keyword and the zlib stream. In iTXt the six bytes are the flag and
    // method for no compression, the language "en" with its zero, and an empty translated keyword.
    const struct {
        const char* name;
        QByteArray bytes;
    } fine[] = {
        {"a text of the limit", withChunks(png, chunk("tEXt", key + QByteArray(limit - key.size(), 'a')))},
        {"a zTXt inflating to 24 MiB", withChunks(png, chunk("zTXt", key + QByteArray(1, '\0') + zlibStream(QByteArray(24 << 20, '\0'))))},
        {"a profile of 600 kB and an uncompressed iTXt",
         withChunks(png, chunk("iCCP", iccp) + chunk("iTXt", key + QByteArray("\0\0en\0\0", 6) + QByteArray(5000, 'x')))},
        {"an unknown ancillary chunk larger than the limit", withChunks(png, chunk("prVt", QByteArray(limit + 100, 'u')))},
    };
    for (const auto& c : fine) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(imageStructureCheck::problem(c.bytes).isEmpty()) << qPrintable(imageStructureCheck::problem(c.bytes));
        QImage out;
        EXPECT_EQ(thumbnailLoader::loadData(c.bytes, 128, out), thumbnailLoader::Reader);
        EXPECT_EQ(out.size(), QSize(128, 96));
    }
    const QByteArray large = encoded(filled(600, 400, Qt::darkCyan), "PNG");
    // Cutting 12 bytes takes off just the closing IEND chunk, half the size ends inside the image
    // data, and 60 bytes end soon after the header chunk, which reaches to byte 33.
    for (const qsizetype cut : {large.size() - 12, large.size() / 2, qsizetype(60)}) {
        SCOPED_TRACE(cut);
        const QByteArray cutOff = large.left(cut);
        EXPECT_TRUE(imageStructureCheck::problem(cutOff).isEmpty());
        // A plain reader gets the same bytes and the size that load would ask for, 600x400 fitted
        // to 128x85. The test demands agreement with it rather than a fixed result, since how much
        // of a cut picture can be read is up to the reader.
        QBuffer plain;
        plain.setData(cutOff);
        QImageReader reader(&plain);
        reader.setScaledSize(QSize(128, 85));
        QImage out;
        EXPECT_EQ(thumbnailLoader::loadData(cutOff, 128, out) == thumbnailLoader::Reader, !reader.read().isNull());
    }
}

TEST_F(ThumbnailLoader, CheckerBoardShowsOnlyFullyTransparentPixels)
{
    for (QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888}) {
        QImage picture = filled(64, 64, QColor(10, 20, 30, 255), QImage::Format_ARGB32);
        picture.setPixelColor(0, 0, QColor(10, 20, 30, 0));
        picture.setPixelColor(40, 0, QColor(10, 20, 30, 0));
        picture.setPixelColor(40, 40, QColor(10, 20, 30, 0));
        // Alpha 1 is the nearest value to fully transparent and must not be touched.
        picture.setPixelColor(1, 0, QColor(10, 20, 30, 1));
        picture = picture.convertToFormat(format);
        // Read after the conversion, because premultiplying by an alpha of 1 rounds the colour
        // away; the original colour would be the wrong thing to compare with.
        const QRgb semi = picture.pixel(1, 0);
        ASSERT_TRUE(thumbnailLoader::overCheckerBoard(picture)) << format;
        // Just the colour changes, to one of the two greys; the alpha stays 0. (0, 0) and (40, 40)
        // fall on squares of the same grey, (40, 0) on the other.
        EXPECT_EQ(picture.pixel(0, 0), qRgba(170, 170, 170, 0)) << format;
        EXPECT_EQ(picture.pixel(40, 0), qRgba(85, 85, 85, 0)) << format;
        EXPECT_EQ(picture.pixel(40, 40), qRgba(170, 170, 170, 0)) << format;
        EXPECT_EQ(picture.pixel(1, 0), semi) << format;
        EXPECT_EQ(picture.pixel(5, 5), qRgba(10, 20, 30, 255)) << format;
    }
    // A picture with alpha in another layout is converted first.
    QImage other = filled(4, 4, QColor(0, 0, 0, 0), QImage::Format_ARGB4444_Premultiplied);
    ASSERT_TRUE(thumbnailLoader::overCheckerBoard(other));
    EXPECT_EQ(other.pixel(0, 0), qRgba(170, 170, 170, 0));

    QImage opaque = filled(4, 4, Qt::black);
    // Without an alpha channel there is nothing to show through: the result is false and the
    // picture keeps its pixels.
    EXPECT_FALSE(thumbnailLoader::overCheckerBoard(opaque));
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(ThumbnailLoader, ParallelLoadsGiveTheSequentialResults)
{
    QStringList files;
    const QByteArray main = encoded(filled(1600, 1200, Qt::darkCyan), "JPG");
    // Eight files of each kind: i % 3 gives 0 for a JPEG with a preview, in alternating byte
    // order, 1 for a plain JPEG and 2 for a PNG, so different routes run side by side. The colours
    // differ per file, so a mixed-up result would be noticed.
    for (int i = 0; i < 24; ++i) {
        const QString file = path(QString("p%1.%2").arg(i).arg(i % 3 == 2 ? "png" : "jpg"));
        const QColor colour(i * 10, 255 - i * 10, 128);
        if (i % 3 == 0)
            writeFile(file, jpegWithPreview(main, encoded(filled(300, 200, colour), "JPG"), i % 2 == 0));
        else
            filled(900 + i, 500, colour).save(file, i % 3 == 1 ? "JPG" : "PNG");
        files.append(file);
    }
    struct result {
        QString file;
        thumbnailLoader::source source = thumbnailLoader::Failed;
        QImage image;
    };
    // Works on its own element alone. The acquire comes before the first access and the release
    // after the last write, matching the release and acquire of the main thread around the
    // parallel run.
    const auto loadOne = [](result& r) {
        handoffAcquire(&r);
        r.source = thumbnailLoader::load(r.file, 128, r.image);
        handoffRelease(&r);
    };
    QList<result> sequential, parallel;
    for (const QString& f : files) {
        sequential.append(result{f, thumbnailLoader::Failed, QImage()});
        loadOne(sequential.back());
        parallel.append(result{f, thumbnailLoader::Failed, QImage()});
    }
    for (const result& r : parallel)
        handoffRelease(&r);
    // Returns once the last element is done, so the acquires and comparisons below meet no running
    // worker.
    QtConcurrent::blockingMap(parallel, loadOne);
    for (const result& r : parallel)
        handoffAcquire(&r);
    ASSERT_EQ(parallel.size(), sequential.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_NE(sequential[i].source, thumbnailLoader::Failed) << i;
        EXPECT_EQ(parallel[i].source, sequential[i].source) << i;
        // Compares the pixels, not just the sizes.
        EXPECT_EQ(parallel[i].image, sequential[i].image) << i;
    }
}

namespace {

// The values index the array of points in redAndGreen, so the order here and there has to stay the
// same.
enum corner { TL, TR, BL, BR };

// Which corner of the upright picture is red, and which green.
std::pair<int, int> redAndGreen(const QImage& upright)
{
    const int w = upright.width(), h = upright.height();
    // The points lie a tenth of each side in from the corners, away from the edges: for 160x120
    // they are at x 16 and 143, y 12 and 107. A colour found at none of them is reported as -1.
    const QPoint at[] = {{w / 10, h / 10}, {w - 1 - w / 10, h / 10}, {w / 10, h - 1 - h / 10}, {w - 1 - w / 10, h - 1 - h / 10}};
    int red = -1, green = -1;
    for (int c = TL; c <= BR; ++c) {
        const QRgb p = upright.pixel(at[c]);
        if (cornerFixture::reddish(p))
            red = c;
        if (cornerFixture::greenish(p))
            green = c;
    }
    return {red, green};
}

} // namespace

// Each of the eight EXIF orientations, through the preview, through the scaled decode
// and through Qt's reader (a JPEG no larger than the size): the picture is upright.
TEST_F(ThumbnailLoader, ExifOrientationTurnsEverySourceUpright)
{
    // Orientation 1 shows the stored layout, red at the top left and green at the top right.
    // Orientation 6 needs a quarter turn clockwise, which takes red to the top right and green to
    // the bottom right.
    const struct {
        unsigned int orientation;
        corner red, green;
    } cases[] = {
        {1, TL, TR}, {2, TR, TL}, {3, BR, BL}, {4, BL, BR}, {5, TL, BL}, {6, TR, BR}, {7, BR, TR}, {8, BL, TL},
    };
    const QByteArray main = encoded(cornerFixture::picture(320, 240), "JPG");
    const QByteArray small = encoded(cornerFixture::picture(100, 60), "JPG");
    const QByteArray preview = encoded(cornerFixture::picture(160, 120), "JPG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        exifFixture::layout withPreview;
        // Tag 0x112 is the EXIF orientation, type 3 a 16-bit number, with a count of 1. The second
        // layout is copied afterwards so that it carries the same entry.
        withPreview.first = {{0x112, 3, 1, c.orientation}};
        exifFixture::layout withoutPreview = withPreview;
        withoutPreview.noSecondDirectory = true;
        const struct {
            QString name;
            QByteArray bytes;
            thumbnailLoader::source source;
            QSize stored;
        } files[] = {
            {"preview.jpg", toQt(exifFixture::jpegWithExif(withPreview, fromQt(preview), fromQt(main.mid(2)))),
             thumbnailLoader::Exif, {160, 120}},
            {"decoded.jpg", toQt(exifFixture::jpegWithExif(withoutPreview, {}, fromQt(main.mid(2)))),
             thumbnailLoader::Jpeg, {160, 120}},
            {"small.jpg", toQt(exifFixture::jpegWithExif(withoutPreview, {}, fromQt(small.mid(2)))),
             thumbnailLoader::Reader, {128, 77}},
        };
        for (const auto& f : files) {
            SCOPED_TRACE(qPrintable(f.name));
            writeFile(path(f.name), f.bytes);
            QImage picture;
            ASSERT_EQ(thumbnailLoader::load(path(f.name), 128, picture), f.source);
            // Orientations 5 to 8 include a quarter turn, so width and height change places; 1 to
            // 4 keep them.
            EXPECT_EQ(picture.size(), c.orientation >= 5 ? f.stored.transposed() : f.stored);
            EXPECT_EQ(redAndGreen(picture), std::make_pair(int(c.red), int(c.green)));
            if (f.name == "decoded.jpg") {
                // A downloaded picture, decoded from its bytes.
                QImage downloaded;
                ASSERT_EQ(thumbnailLoader::loadData(f.bytes, 128, downloaded), thumbnailLoader::Jpeg);
                EXPECT_EQ(redAndGreen(downloaded), std::make_pair(int(c.red), int(c.green)));
                QSize fullSize;
                // With 0 as the size the picture is not fitted. fullSize receives the size after
                // turning, and keeps that value in the fitted call below although the picture
                // returned there is smaller.
                const QImage full = thumbnailLoader::loadFull(path(f.name), 0, &fullSize);
                EXPECT_EQ(full.size(), c.orientation >= 5 ? QSize(240, 320) : QSize(320, 240));
                EXPECT_EQ(fullSize, full.size());
                EXPECT_EQ(redAndGreen(full), std::make_pair(int(c.red), int(c.green)));
                // Fitted into 100 x 100 for a small view: still upright.
                const QImage fitted = thumbnailLoader::loadFull(path(f.name), 100, &fullSize);
                EXPECT_EQ(fitted.size(), c.orientation >= 5 ? QSize(75, 100) : QSize(100, 75));
                EXPECT_EQ(fullSize, full.size());
                EXPECT_EQ(redAndGreen(fitted), std::make_pair(int(c.red), int(c.green)));
            }
        }
    }
}

TEST_F(ThumbnailLoader, JpegScaledSizeIsWhatTheDctScalingGives)
{
    // Covers pictures that load leaves to the reader, too: 64x48 is enlarged to 128x96. 3x600
    // would become 8x1600 but is cut to 8x1024, and 65000x65000, still 8125 a side at 1/8, ends at
    // 1024x1024.
    const struct {
        QSize in, out;
    } cases[] = {
        {{4032, 3024}, {504, 378}}, {{4000, 3000}, {500, 375}}, {{1000, 50}, {250, 13}},
        {{1000, 20}, {500, 10}},    {{200, 10}, {200, 10}},     {{320, 240}, {160, 120}},
        {{128, 96}, {128, 96}},     {{64, 48}, {128, 96}},      {{3, 600}, {8, 1024}}, // within m_uMaxSide
        {{65000, 65000}, {1024, 1024}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnailLoader::jpegScaledSize(c.in, 128), c.out) << c.in.width() << "x" << c.in.height();
}
