#include "thumbs/photorating.h"

#include "common/exivfixture.h"
#include "common/nonrootchild.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small picture in format, with a camera model in its EXIF block where the format has one.
QString picture(const QTemporaryDir& dir, const QString& name, const char* format)
{
    const QString path = dir.filePath(name);
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(path, format));
    EXPECT_TRUE(exivFixture::write(path, {{"Exif.Image.Model", "TX-5"}, {"Exif.Photo.ISOSpeedRatings", "200"}}));
    return path;
}

} // namespace

// Every rating from rejected to five stars goes into a JPEG itself and into a sidecar
// beside any other picture (whose bytes stay as they were); Exiv2 reads each back,
// and so does the rating's own reader.
TEST(PhotoRating, WritesIntoJpegsAndIntoSidecarsBesideTheRest)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        const char* format;
        photoRating::origin from;
    } files[] = {
        {"a.jpg", "jpg", photoRating::origin::File},
        {"b.JPEG", "jpg", photoRating::origin::File},
        {"c.png", "png", photoRating::origin::Sidecar},
        {"d.tif", "tif", photoRating::origin::Sidecar},
        {"e.webp", "webp", photoRating::origin::Sidecar},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = picture(dir, f.name, f.format);
        const QByteArray before = contentOf(path);
        const long tags = exivFixture::exifCount(path);
        photoRating::reading r = photoRating::read(path);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.from, photoRating::origin::None);
        EXPECT_EQ(r.rating, 0);
        for (int rating = photoRating::m_Rejected; rating <= photoRating::m_MaxStars; ++rating) {
            ASSERT_EQ(photoRating::write(path, rating), "") << rating;
            r = photoRating::read(path);
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.rating, rating);
            EXPECT_EQ(r.from, f.from);
            const QString holder = f.from == photoRating::origin::File ? path : photoRating::sidecarPath(path);
            EXPECT_EQ(exivFixture::value(holder, "Xmp.xmp.Rating"), std::to_string(rating));
        }
        if (f.from == photoRating::origin::Sidecar) {
            EXPECT_EQ(contentOf(path), before);
            EXPECT_EQ(photoRating::sidecarPath(path), path + ".xmp");
        } else {
            EXPECT_FALSE(QFile::exists(photoRating::sidecarPath(path)));
            EXPECT_EQ(exivFixture::exifCount(path), tags);
            EXPECT_EQ(exivFixture::value(path, "Exif.Image.Model"), "TX-5");
            EXPECT_FALSE(QImage(path).isNull());
        }
    }
}

// A sidecar beside a JPEG wins over the file's own rating, and a rating written then
// goes into both, so that both agree. A sidecar of other tags keeps them.
TEST(PhotoRating, AnExistingSidecarWinsAndIsKeptInStep)
{
    QTemporaryDir dir;
    const QString path = picture(dir, "shot.jpg", "jpg");
    ASSERT_EQ(photoRating::write(path, 2), "");
    const QString sidecar = photoRating::sidecarPath(path);
    put(sidecar, "<?xml version=\"1.0\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                 "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                 "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                 "xmp:Rating=\"4\"><dc:subject><rdf:Bag><rdf:li>harbour</rdf:li></rdf:Bag></dc:subject>"
                 "</rdf:Description></rdf:RDF></x:xmpmeta>");
    photoRating::reading r = photoRating::read(path);
    EXPECT_EQ(r.rating, 4);
    EXPECT_EQ(r.from, photoRating::origin::Sidecar);

    ASSERT_EQ(photoRating::write(path, photoRating::m_Rejected), "");
    EXPECT_EQ(photoRating::read(path).rating, photoRating::m_Rejected);
    EXPECT_EQ(exivFixture::value(sidecar, "Xmp.xmp.Rating"), "-1");
    EXPECT_EQ(exivFixture::value(path, "Xmp.xmp.Rating"), "-1");
    EXPECT_EQ(exivFixture::value(sidecar, "Xmp.dc.subject"), "harbour");

    // A sidecar without a rating leaves the word to the file.
    put(sidecar, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    r = photoRating::read(path);
    EXPECT_EQ(r.rating, photoRating::m_Rejected);
    EXPECT_EQ(r.from, photoRating::origin::File);
}

// What cannot be read or written fails with the reason and changes no file: a sidecar
// that is not XML (never replaced), a rating out of range, a file that is gone, a
// read-only file (seen by an ordinary user: root writes anything).
TEST(PhotoRating, FailuresChangeNothing)
{
    QTemporaryDir dir;
    for (const QByteArray& junk : {QByteArray("rating: 5 stars"), QByteArray(), QByteArray("<unclosed><xml")}) {
        SCOPED_TRACE(junk.toStdString());
        const QString path = picture(dir, "junk.png", "png");
        const QString sidecar = photoRating::sidecarPath(path);
        put(sidecar, junk);
        const photoRating::reading r = photoRating::read(path);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("not XMP")) << r.error.toStdString();
        EXPECT_TRUE(photoRating::write(path, 3).contains("not XMP"));
        EXPECT_EQ(contentOf(sidecar), junk);
        EXPECT_TRUE(QFile::remove(sidecar));
    }

    const QString path = picture(dir, "fine.jpg", "jpg");
    const QByteArray before = contentOf(path);
    for (const int rating : {-2, 6, 100})
        EXPECT_FALSE(photoRating::write(path, rating).isEmpty()) << rating;
    EXPECT_EQ(contentOf(path), before);
    EXPECT_FALSE(photoRating::write(dir.filePath("gone.jpg"), 3).isEmpty());
    EXPECT_FALSE(photoRating::write(dir.filePath("gone.png"), 3).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("gone.png.xmp")));
    EXPECT_FALSE(photoRating::read(dir.filePath("gone.jpg")).ok);

    EXPECT_EQ(nonRootChild::run([] {
                  QTemporaryDir own;
                  const QString jpeg = own.filePath("locked.jpg");
                  QImage image(8, 8, QImage::Format_RGB32);
                  image.fill(Qt::red);
                  if (!image.save(jpeg))
                      return std::string("no picture");
                  const QByteArray was = contentOf(jpeg);
                  QFile::setPermissions(jpeg, QFile::ReadOwner);
                  const QString why = photoRating::write(jpeg, 5);
                  std::string report;
                  if (!why.contains("read-only"))
                      report += "not refused as read-only: " + why.toStdString();
                  if (contentOf(jpeg) != was || photoRating::read(jpeg).rating != 0)
                      report += " the file changed";
                  return report;
              }),
              "");
}
