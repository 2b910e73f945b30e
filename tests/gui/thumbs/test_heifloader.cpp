#include "thumbs/heifloader.h"

#include "common/cornerfixture.h"
#include "common/heiffixture.h"
#include "thumbs/thumbnailloader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

using cornerFixture::greenish;
using cornerFixture::reddish;
bool blueish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80; }

class HeifLoader : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

// The primary image of HEIC and AVIF files, scaled to the size a JPEG of its size
// gets; the corners stay where they are.
TEST_F(HeifLoader, PrimaryImageAtTheJpegChainsSize)
{
    const struct {
        const char* name;
        QSize stored;
        bool avif;
        QSize thumb;
    } cases[] = {
        {"wide.heic", {640, 480}, false, {160, 120}},
        {"high.HEIF", {480, 640}, false, {120, 160}},
        {"wide.avif", {640, 480}, true, {160, 120}},
        {"small.heic", {100, 60}, false, {128, 77}}, // no larger than the size: enlarged like the reader does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(heifFixture::write(path(c.name), cornerFixture::picture(c.stored.width(), c.stored.height()), c.avif));
        QImage picture;
        ASSERT_EQ(thumbnailLoader::load(path(c.name), 128, picture), thumbnailLoader::Heif);
        EXPECT_EQ(picture.size(), c.thumb);
        EXPECT_EQ(picture.depth(), 32);
        EXPECT_TRUE(reddish(picture.pixel(picture.width() / 10, picture.height() / 10)));
        EXPECT_TRUE(greenish(picture.pixel(picture.width() * 9 / 10, picture.height() / 10)));
        EXPECT_EQ(thumbnailLoader::loadFull(path(c.name)).size(), c.stored);
    }
}

// The embedded thumbnail (here blue, unlike the primary image, to tell them apart) is
// taken when its longer side reaches the size, and passed over when it is smaller.
TEST_F(HeifLoader, EmbeddedThumbnailWhenItReachesTheSize)
{
    QImage blue(640, 480, QImage::Format_RGB32);
    blue.fill(qRgb(20, 20, 230));
    ASSERT_TRUE(heifFixture::write(path("large.heic"), cornerFixture::picture(640, 480), false, blue, 160));
    ASSERT_TRUE(heifFixture::write(path("small.heic"), cornerFixture::picture(640, 480), false, blue, 96));
    QImage picture;
    ASSERT_TRUE(heifLoader::load(path("large.heic"), 128, picture));
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_TRUE(blueish(picture.pixel(80, 60)));
    ASSERT_TRUE(heifLoader::load(path("small.heic"), 128, picture));
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_TRUE(reddish(picture.pixel(16, 12)));
    // The full-size view shows the primary image.
    EXPECT_TRUE(reddish(thumbnailLoader::loadFull(path("large.heic")).pixel(60, 40)));
}

// A phone held upright stores the picture turned and records how to turn it back;
// libheif applies that, and a thumbnail that shows the other shape is not taken.
TEST_F(HeifLoader, TheFilesOwnRotationIsApplied)
{
    const QImage upright = cornerFixture::picture(640, 480);
    for (const auto& [orientation, degrees] : {std::pair{6, -90}, std::pair{8, 90}, std::pair{3, 180}}) {
        SCOPED_TRACE(orientation);
        const QImage stored = upright.transformed(QTransform().rotate(degrees));
        for (bool withThumbnail : {false, true}) {
            const QString name = QString("turned%1%2.heic").arg(orientation).arg(withThumbnail ? "t" : "");
            ASSERT_TRUE(heifFixture::write(path(name), stored, false, withThumbnail ? stored : QImage(), 320, orientation));
            QImage picture;
            ASSERT_EQ(thumbnailLoader::load(path(name), 128, picture), thumbnailLoader::Heif);
            ASSERT_EQ(picture.size(), QSize(160, 120)) << withThumbnail;
            EXPECT_TRUE(reddish(picture.pixel(16, 12))) << withThumbnail;
            EXPECT_TRUE(greenish(picture.pixel(143, 12))) << withThumbnail;
            EXPECT_EQ(thumbnailLoader::loadFull(path(name)).size(), QSize(640, 480));
        }
    }
}

TEST_F(HeifLoader, BrokenFilesFailWithoutAPicture)
{
    ASSERT_TRUE(heifFixture::write(path("whole.heic"), cornerFixture::picture(640, 480)));
    QFile whole(path("whole.heic"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.heic", bytes.left(bytes.size() / 2)},
        {"header-only.heic", bytes.left(64)},
        {"empty.heic", QByteArray()},
        {"text.avif", QByteArray("not a picture at all")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QImage picture(5, 5, QImage::Format_RGB32);
        EXPECT_FALSE(heifLoader::load(path(c.name), 128, picture));
        EXPECT_EQ(picture.size(), QSize(5, 5)); // untouched
        EXPECT_EQ(thumbnailLoader::load(path(c.name), 128, picture), thumbnailLoader::Failed);
    }
}
