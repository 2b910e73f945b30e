#include "thumbs/rawloader.h"

#include "common/cornerfixture.h"
#include "common/dngfixture.h"
#include "common/exiffixture.h"
#include "thumbs/thumbnailloader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

dngFixture::bytes jpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    return dngFixture::bytes(bytes.begin(), bytes.end());
}

dngFixture::layout withPreview(int w, int h, unsigned int orientation = 1)
{
    dngFixture::layout l;
    l.preview = jpeg(cornerFixture::picture(w, h));
    l.previewWidth = std::uint16_t(w);
    l.previewHeight = std::uint16_t(h);
    l.orientation = std::uint16_t(orientation);
    return l;
}

using cornerFixture::greenish;
using cornerFixture::reddish;

class RawLoader : public testing::Test {
protected:
    QString write(const QString& name, const dngFixture::bytes& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    QTemporaryDir m_dir;
};

} // namespace

// The JPEG preview, decoded at its DCT scale and turned by the file's orientation; the
// full-size view shows the preview at its own size.
TEST_F(RawLoader, PreviewUprightAtTheJpegChainsSize)
{
    const struct {
        unsigned int orientation;
        QSize thumb, full;
        QPoint red, green; // in tenths of the upright picture
    } cases[] = {
        {1, {160, 120}, {640, 480}, {1, 1}, {9, 1}},
        {3, {160, 120}, {640, 480}, {9, 9}, {1, 9}},
        {6, {120, 160}, {480, 640}, {9, 1}, {9, 9}},
        {8, {120, 160}, {480, 640}, {1, 9}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = write(QString("photo%1.DNG").arg(c.orientation), dngFixture::dng(withPreview(640, 480, c.orientation)));
        QImage picture;
        ASSERT_EQ(thumbnailLoader::load(path, 128, picture), thumbnailLoader::Raw);
        QSize fullSize;
        const QImage full = thumbnailLoader::loadFull(path, 0, &fullSize);
        EXPECT_EQ(fullSize, c.full);
        EXPECT_EQ(thumbnailLoader::loadFull(path, 320).size(), c.full / 2);
        for (const auto& [image, size] : {std::pair{picture, c.thumb}, std::pair{full, c.full}}) {
            ASSERT_EQ(image.size(), size);
            const auto at = [&image](QPoint tenth) { return image.pixel(image.width() * tenth.x() / 10 - (tenth.x() > 5),
                                                                        image.height() * tenth.y() / 10 - (tenth.y() > 5)); };
            EXPECT_TRUE(reddish(at(c.red)));
            EXPECT_TRUE(greenish(at(c.green)));
        }
    }
}

// Each of the eight orientations gives the picture the JPEG path gives for the same
// preview with the same EXIF orientation: size and corner colours (mirrored ones too).
TEST_F(RawLoader, EveryOrientationAsTheJpegPathTurnsIt)
{
    const QImage stored = cornerFixture::picture(640, 480);
    const dngFixture::bytes preview = jpeg(stored);
    // A colour code of the four corners: r red, g green, . neither.
    const auto corners = [](const QImage& p) {
        std::string code;
        for (const QPoint at : {QPoint(2, 2), QPoint(p.width() - 3, 2), QPoint(2, p.height() - 3),
                                QPoint(p.width() - 3, p.height() - 3)})
            code += reddish(p.pixel(at)) ? 'r' : greenish(p.pixel(at)) ? 'g' : '.';
        return code;
    };
    std::set<std::string> seen;
    for (unsigned int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        exifFixture::layout exif;
        exif.first = {{0x112, 3, 1, orientation}};
        exif.noSecondDirectory = true;
        const dngFixture::bytes jpegFile = exifFixture::jpegWithExif(exif, {}, dngFixture::bytes(preview.begin() + 2, preview.end()));
        QImage fromJpeg, fromRaw;
        ASSERT_EQ(thumbnailLoader::load(write(QString("photo%1.jpg").arg(orientation), jpegFile), 128, fromJpeg), thumbnailLoader::Jpeg);
        ASSERT_EQ(thumbnailLoader::load(write(QString("photo%1.dng").arg(orientation),
                                              dngFixture::dng(withPreview(640, 480, orientation))),
                                        128, fromRaw),
                  thumbnailLoader::Raw);
        EXPECT_EQ(fromRaw.size(), fromJpeg.size());
        EXPECT_EQ(corners(fromRaw), corners(fromJpeg));
        seen.insert(corners(fromJpeg));
    }
    EXPECT_EQ(seen.size(), 8u) << "the eight orientations look different";
}

// Every picture out of the RAW loader has the JPEG path's size for its preview, within
// the longest side of any thumbnail, however the preview had to be decoded.
TEST_F(RawLoader, EveryRouteEndsAtTheFittedSize)
{
    const auto cut = [](dngFixture::layout l, std::size_t bytes) {
        l.preview.resize(l.preview.size() - bytes);
        return l;
    };
    const struct {
        const char* name;
        dngFixture::layout layout;
        QSize stored;
    } cases[] = {
        {"whole", withPreview(640, 480), {640, 480}},
        {"lacks its last 2000 bytes", cut(withPreview(640, 480), 2000), {640, 480}},
        {"tall, truncated", cut(withPreview(16, 9000), 1000), {16, 9000}},
    };
    for (const auto& c : cases) {
        const QString path = write(QString("%1.dng").arg(c.name), dngFixture::dng(c.layout));
        for (const unsigned int size : {64u, 128u, 256u}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size));
            QImage picture;
            ASSERT_EQ(thumbnailLoader::load(path, size, picture), thumbnailLoader::Raw);
            EXPECT_EQ(picture.size(), thumbnailLoader::jpegScaledSize(c.stored, size));
            EXPECT_LE(std::max(picture.width(), picture.height()), int(thumbnailLoader::m_uMaxSide));
        }
    }
}

// Files without a usable preview get the placeholder; hostile tags and pictures fail
// or stay bounded, never crash, and no RAW file reaches Qt's TIFF reader.
TEST_F(RawLoader, MissingSmallOrHostilePreviewsFail)
{
    dngFixture::layout none;
    none.withPreview = false;
    dngFixture::layout small = withPreview(100, 75);
    dngFixture::layout pastTheEnd = withPreview(640, 480);
    pastTheEnd.previewOffset = 0x7FFFFF00;
    dngFixture::layout tooLong = withPreview(640, 480);
    tooLong.previewLength = 0x7FFFFFFF;
    const dngFixture::bytes whole = dngFixture::dng(withPreview(640, 480));

    const struct {
        const char* name;
        dngFixture::bytes bytes;
    } cases[] = {
        {"none.dng", dngFixture::dng(none)},
        {"small.dng", dngFixture::dng(small)},
        {"past-the-end.dng", dngFixture::dng(pastTheEnd)},
        {"too-long.dng", dngFixture::dng(tooLong)},
        {"truncated.dng", dngFixture::bytes(whole.begin(), whole.begin() + long(whole.size() / 2))},
        {"empty.nef", {}},
        {"text.cr2", {'n', 'o', 't', ' ', 'r', 'a', 'w'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, c.bytes);
        QImage picture(5, 5, QImage::Format_RGB32);
        EXPECT_EQ(thumbnailLoader::load(path, 128, picture), thumbnailLoader::Failed);
        EXPECT_EQ(picture.size(), QSize(5, 5));
        EXPECT_TRUE(thumbnailLoader::loadFull(path).isNull() || c.name == std::string("small.dng"));
    }

    // A preview whose JPEG header claims 30000 x 20000 pixels, in a few KB.
    dngFixture::layout huge = withPreview(640, 480);
    for (std::size_t i = 0; i + 8 < huge.preview.size(); ++i)
        if (huge.preview[i] == 0xFF && huge.preview[i + 1] == 0xC0) { // start of frame
            huge.preview[i + 5] = 20000 >> 8, huge.preview[i + 6] = 20000 & 0xFF;
            huge.preview[i + 7] = 30000 >> 8, huge.preview[i + 8] = 30000 & 0xFF;
            break;
        }
    QImage picture;
    const thumbnailLoader::source source = thumbnailLoader::load(write("huge.dng", dngFixture::dng(huge)), 128, picture);
    // Decoded (libjpeg fills the missing rows) and shrunk while it is read: 1/8 of the
    // claimed size, brought within the limit.
    EXPECT_EQ(source, thumbnailLoader::Raw);
    EXPECT_EQ(picture.size(), QSize(int(thumbnailLoader::m_uMaxSide), 683));
}
