#include "thumbs/photoorientation.h"

#include "common/cornerfixture.h"
#include "common/exivfixture.h"
#include "common/heiffixture.h"
#include "common/nonrootchild.h"
#include "thumbs/thumbnailloader.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

using turn = photoOrientation::turn;

// The turns as Qt makes them, independent of the orientation arithmetic under test.
QImage turnedByQt(const QImage& upright, turn t)
{
    switch (t) {
    case turn::Clockwise: return upright.transformed(QTransform().rotate(90));
    case turn::CounterClockwise: return upright.transformed(QTransform().rotate(-90));
    case turn::HalfTurn: return upright.transformed(QTransform().rotate(180));
    case turn::MirrorHorizontally: return upright.mirrored(true, false);
    case turn::MirrorVertically: return upright.mirrored(false, true);
    }
    return upright;
}

// Where the red and the green block of the corner picture lie: 0 top left, 1 top right,
// 2 bottom left, 3 bottom right; -1 when the colour is not in a corner.
std::pair<int, int> blocks(const QImage& image)
{
    const int w = image.width(), h = image.height();
    const QPoint corners[4] = {{w / 16, h / 16}, {w - 1 - w / 16, h / 16}, {w / 16, h - 1 - h / 16},
                               {w - 1 - w / 16, h - 1 - h / 16}};
    int red = -1, green = -1;
    for (int i = 0; i < 4; ++i) {
        const QRgb p = image.pixel(corners[i]);
        if (cornerFixture::reddish(p))
            red = i;
        if (cornerFixture::greenish(p))
            green = i;
    }
    return {red, green};
}

QImage storedPixels(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const turn allTurns[] = {turn::Clockwise, turn::CounterClockwise, turn::HalfTurn, turn::MirrorHorizontally,
                         turn::MirrorVertically};

} // namespace

// Every turn from every starting orientation (none included): the picture as the
// loading chain shows it afterwards is the one before turned as Qt turns it, the
// stored pixels and every other tag are as they were, and Exiv2 reads the new tag.
TEST(PhotoOrientation, JpegsTurnByTheirOrientationTagAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("turn.jpg");
    for (int start = 0; start <= 8; ++start) {
        for (const turn t : allTurns) {
            SCOPED_TRACE("orientation " + std::to_string(start) + ", turn " + std::to_string(int(t)));
            ASSERT_TRUE(cornerFixture::picture(64, 32).save(path, "JPG", 95));
            exivFixture::tags tags = {{"Exif.Image.Model", "TX-5"}, {"Exif.Photo.ISOSpeedRatings", "640"}};
            if (start)
                tags.push_back({"Exif.Image.Orientation", std::to_string(start)});
            ASSERT_TRUE(exivFixture::write(path, tags));
            const QImage before = thumbnailLoader::loadFull(path);
            const QImage stored = storedPixels(path);
            const long count = exivFixture::exifCount(path);

            ASSERT_EQ(photoOrientation::turnLossless(path, t), "");
            const QImage after = thumbnailLoader::loadFull(path);
            const QImage expected = turnedByQt(before, t);
            EXPECT_EQ(after.size(), expected.size());
            EXPECT_EQ(blocks(after), blocks(expected));
            EXPECT_NE(blocks(after).first, -1);
            EXPECT_EQ(storedPixels(path), stored);
            EXPECT_EQ(exivFixture::value(path, "Exif.Image.Model"), "TX-5");
            EXPECT_EQ(exivFixture::value(path, "Exif.Photo.ISOSpeedRatings"), "640");
            EXPECT_EQ(exivFixture::exifCount(path), count + (start ? 0 : 1));
            const int now = photoOrientation::compose(start, t);
            EXPECT_EQ(exivFixture::value(path, "Exif.Image.Orientation"), std::to_string(now));
            EXPECT_EQ(photoOrientation::orientationOf(path), now);
        }
    }
    // Four quarter turns, two mirrors: as it was.
    for (int o = 1; o <= 8; ++o) {
        int c = o;
        for (int i = 0; i < 4; ++i)
            c = photoOrientation::compose(c, turn::Clockwise);
        EXPECT_EQ(c, o);
        EXPECT_EQ(photoOrientation::compose(photoOrientation::compose(o, turn::MirrorVertically), turn::MirrorVertically), o);
    }
}

// Other formats get their pixels turned and written in their own format, the
// metadata carried over with the orientation upright; formats Tavelin cannot write
// and JPEG asked for a lossless turn of something else are refused untouched.
TEST(PhotoOrientation, OtherFormatsHaveTheirPixelsRewritten)
{
    QTemporaryDir dir;
    for (const char* format : {"png", "tif", "webp"}) {
        for (const turn t : allTurns) {
            SCOPED_TRACE(std::string(format) + ", turn " + std::to_string(int(t)));
            const QString path = dir.filePath(QStringLiteral("turn.") + format);
            ASSERT_TRUE(cornerFixture::picture(64, 32).save(path, format));
            ASSERT_TRUE(exivFixture::write(path, {{"Exif.Image.Model", "TX-5"}, {"Xmp.dc.subject", "harbour"}}));
            const QImage before = thumbnailLoader::loadFull(path);
            EXPECT_FALSE(photoOrientation::turnLossless(path, t).isEmpty());
            ASSERT_EQ(photoOrientation::rewritePixels(path, t), "");
            const QImage after = storedPixels(path);
            const QImage expected = turnedByQt(before, t);
            EXPECT_EQ(after.size(), expected.size());
            EXPECT_EQ(blocks(after), blocks(expected));
            if (QByteArray(format) == "png") {
                EXPECT_EQ(after, expected.convertToFormat(QImage::Format_RGB32));
            }
            EXPECT_EQ(exivFixture::value(path, "Exif.Image.Model"), "TX-5");
            EXPECT_EQ(exivFixture::value(path, "Xmp.dc.subject"), "harbour");
        }
    }
    const QString heic = dir.filePath("turn.heic");
    ASSERT_TRUE(heifFixture::write(heic, cornerFixture::picture(64, 32)));
    const QByteArray was = contentOf(heic);
    EXPECT_TRUE(photoOrientation::rewritePixels(heic, turn::Clockwise).contains("cannot write"));
    EXPECT_EQ(contentOf(heic), was);
    EXPECT_EQ(photoOrientation::rewritePixels(dir.filePath("gone.png"), turn::Clockwise), "the file is gone");
    EXPECT_EQ(photoOrientation::turnLossless(dir.filePath("gone.jpg"), turn::Clockwise), "the file is gone");

    // A file named .jpg that is no JPEG is not taken for one.
    const QString fake = dir.filePath("fake.jpg");
    ASSERT_TRUE(cornerFixture::picture(16, 16).save(fake, "PNG"));
    const QByteArray fakeBytes = contentOf(fake);
    EXPECT_FALSE(photoOrientation::turnLossless(fake, turn::Clockwise).isEmpty());
    EXPECT_EQ(contentOf(fake), fakeBytes);
}

// A read-only file says so and stays as it was (an ordinary user: root writes anything).
TEST(PhotoOrientation, ReadOnlyFilesAreRefused)
{
    EXPECT_EQ(nonRootChild::run([] {
                  QTemporaryDir own;
                  std::string report;
                  for (const char* name : {"locked.jpg", "locked.png"}) {
                      const QString path = own.filePath(name);
                      if (!cornerFixture::picture(16, 16).save(path))
                          return std::string("no picture");
                      const QByteArray was = contentOf(path);
                      QFile::setPermissions(path, QFile::ReadOwner);
                      const QString why = QString(name).endsWith("jpg")
                                              ? photoOrientation::turnLossless(path, turn::Clockwise)
                                              : photoOrientation::rewritePixels(path, turn::Clockwise);
                      if (why != "the file is read-only")
                          report += std::string(name) + ": " + why.toStdString() + "; ";
                      if (contentOf(path) != was)
                          report += std::string(name) + " changed; ";
                  }
                  return report;
              }),
              "");
}
