/*
 * Checks photoMetadataReader against pictures made on the spot. The file tests follow one path:
 * Qt, libheif or the DNG fixture produces a picture in a temporary directory, exivFixture or a
 * handmade EXIF block supplies the tags, and the record that comes back is compared field by
 * field. Tagging has to come after saving, since saving again under the same name replaces the
 * file and its tags. Broken input also goes through readBytes, which must agree with read. The
 * last test needs no files: it feeds numbers and a hand-filled record to the text and URL helpers.
 */
#include "thumbs/photometadata.h"

#include "common/dngfixture.h"
#include "common/exiffixture.h"
#include "common/exivfixture.h"
#include "common/heiffixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace {

// What a camera writes: every field the reader takes, the position south and west.
const exivFixture::tags cameraTags = {
    {"Exif.Image.Make", "Tavelin Optics"},
    {"Exif.Image.Model", "TX-5"},
    {"Exif.Photo.LensModel", "TX 24-70mm F2.8"},
    {"Exif.Photo.DateTimeOriginal", "2024:05:17 14:03:09"},
    {"Exif.Photo.ExposureTime", "1/250"},
    {"Exif.Photo.FNumber", "28/10"},
    {"Exif.Photo.ISOSpeedRatings", "400"},
    {"Exif.Photo.FocalLength", "50/1"},
    {"Exif.GPSInfo.GPSLatitudeRef", "S"},
    {"Exif.GPSInfo.GPSLatitude", "33/1 51/1 36/1"},
    {"Exif.GPSInfo.GPSLongitudeRef", "W"},
    {"Exif.GPSInfo.GPSLongitude", "70/1 30/1 0/1"},
};

// Shared by the writable formats and the HEIF test, so both are held to the same record. The
// ASSERT inside returns from this helper only; the calling test carries on after it.
void expectCameraTags(const photoMetadata& m)
{
    EXPECT_TRUE(m.ok) << m.error.toStdString();
    EXPECT_EQ(m.make, "Tavelin Optics");
    EXPECT_EQ(m.model, "TX-5");
    EXPECT_EQ(m.lens, "TX 24-70mm F2.8");
    EXPECT_EQ(m.taken, QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9)));
    EXPECT_DOUBLE_EQ(m.exposureTime, 1.0 / 250);
    EXPECT_DOUBLE_EQ(m.fNumber, 2.8);
    EXPECT_EQ(m.iso, 400u);
    EXPECT_DOUBLE_EQ(m.focalLength, 50);
    // Without a position the two coordinates mean nothing, so the check stops here rather than
    // reporting them as well.
    ASSERT_TRUE(m.hasPosition);
    // Degrees, minutes and seconds add up as 33 + 51/60 + 36/3600 = 33.86, and S makes it
    // negative; likewise 70 degrees 30 minutes W is -70.5. The tolerance allows for rounding in
    // these divisions.
    EXPECT_NEAR(m.latitude, -(33 + 51 / 60.0 + 36 / 3600.0), 1e-9);
    EXPECT_NEAR(m.longitude, -70.5, 1e-9);
}

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// GoogleTest builds a new fixture object for each test, so no test sees files left by another.
class PhotoMetadata : public testing::Test {
protected:
    // EXPECT rather than ASSERT here and in the next helper: ASSERT returns without a value, which
    // does not compile in a function that returns a QString.
    QString saved(const QString& name, const char* format)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(picture(36, 24).save(path, format));
        return path;
    }
    // The QFile goes out of scope on return, which flushes and closes it; the reader then finds
    // all the bytes on disk.
    QString written(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Removes the directory and its contents when the fixture is destroyed, so paths from the
    // helpers are good only within the test.
    QTemporaryDir m_dir;
};

} // namespace

// The formats Exiv2 writes get the camera's tags after Qt saved the picture; the
// reader finds them all, and the picture's size from the format itself.
TEST_F(PhotoMetadata, ReadsTheCameraTagsOfEveryWritableFormat)
{
    // The same string serves as the file extension and as the format name Qt saves in.
    for (const char* format : {"jpg", "png", "tif", "webp"}) {
        SCOPED_TRACE(format);
        const QString path = saved(QStringLiteral("camera.") + format, format);
        ASSERT_TRUE(exivFixture::write(path, cameraTags));
        const photoMetadata m = photoMetadataReader::read(path);
        expectCameraTags(m);
        EXPECT_EQ(m.width, 36u);
        EXPECT_EQ(m.height, 24u);
    }
}

// HEIC and AVIF carry their EXIF block in an item of the file (Exiv2 reads, never
// writes them): the block is embedded when libheif writes the file.
TEST_F(PhotoMetadata, ReadsTheExifBlockOfHeifFiles)
{
    for (const bool avif : {false, true}) {
        SCOPED_TRACE(avif ? "avif" : "heic");
        const QString path = m_dir.filePath(avif ? "camera.avif" : "camera.heic");
        ASSERT_TRUE(heifFixture::write(path, picture(64, 48), avif, QImage(), 0, 1, exivFixture::exifBlock(cameraTags)));
        expectCameraTags(photoMetadataReader::read(path));
    }
}

// A camera RAW file is a TIFF structure: the DNG fixture's own make and model, and the
// tags Exiv2 adds to it.
TEST_F(PhotoMetadata, ReadsRawFiles)
{
    dngFixture::layout l;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The buffer must be open for writing before the image is saved into it; the JPEG bytes then
    // collect in the array above.
    buffer.open(QIODevice::WriteOnly);
    picture(32, 24).save(&buffer, "JPG");
    l.preview = dngFixture::bytes(jpeg.begin(), jpeg.end());
    l.previewWidth = 32;
    l.previewHeight = 24;
    l.orientation = 6;
    const dngFixture::bytes dng = dngFixture::dng(l);
    const QString path = written("raw.dng", QByteArray(reinterpret_cast<const char*>(dng.data()), qsizetype(dng.size())));
    photoMetadata m = photoMetadataReader::read(path);
    EXPECT_TRUE(m.ok) << m.error.toStdString();
    EXPECT_EQ(m.make, "Tavelin");
    EXPECT_EQ(m.model, "Test DNG");
    EXPECT_EQ(m.orientation, 6);

    // This changes the file already read once, so the record has to be read again to see the two
    // new tags.
    ASSERT_TRUE(exivFixture::write(path, {{"Exif.Photo.ExposureTime", "1/60"}, {"Exif.Photo.ISOSpeedRatings", "3200"}}));
    m = photoMetadataReader::read(path);
    EXPECT_DOUBLE_EQ(m.exposureTime, 1.0 / 60);
    EXPECT_EQ(m.iso, 3200u);
}

// Where EXIF leaves a field out, the APEX values and XMP stand in; a picture without
// any metadata is read fine with every field empty.
TEST_F(PhotoMetadata, FallsBackToApexAndXmp)
{
    const QString apex = saved("apex.jpg", "jpg");
    // APEX values are logarithms to base two: a shutter value of 6 means 2^-6 = 1/64 s, and an
    // aperture value of 4 means 2^(4/2) = f/4.
    ASSERT_TRUE(exivFixture::write(apex, {{"Exif.Photo.ShutterSpeedValue", "6/1"},
                                          {"Exif.Photo.ApertureValue", "4/1"},
                                          {"Xmp.exif.DateTimeOriginal", "2021-12-24T18:30:00"},
                                          {"Xmp.tiff.Make", "XMP Maker"},
                                          {"Xmp.aux.Lens", "XMP Lens"}}));
    photoMetadata m = photoMetadataReader::read(apex);
    EXPECT_TRUE(m.ok);
    EXPECT_DOUBLE_EQ(m.exposureTime, 1.0 / 64);
    EXPECT_DOUBLE_EQ(m.fNumber, 4);
    EXPECT_EQ(m.taken, QDateTime(QDate(2021, 12, 24), QTime(18, 30)));
    EXPECT_EQ(m.make, "XMP Maker");
    EXPECT_EQ(m.lens, "XMP Lens");

    // The whole record is replaced, so nothing from the APEX picture can linger in the fields
    // expected to be empty.
    m = photoMetadataReader::read(saved("plain.png", "png"));
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(m.width, 36u);
    EXPECT_TRUE(m.make.isEmpty() && m.model.isEmpty() && m.lens.isEmpty());
    EXPECT_FALSE(m.taken.isValid());
    EXPECT_EQ(m.exposureTime, 0);
    EXPECT_EQ(m.iso, 0u);
    EXPECT_FALSE(m.hasPosition);
}

// Values that cannot be true are left out, texts are cleaned and bounded; the rest of
// the record is still read.
TEST_F(PhotoMetadata, ImpossibleValuesAreLeftOut)
{
    // Each case spoils one thing and names it for the trace. The 75 minutes need a check of their
    // own: 45 + 75/60 = 46.25 would pass as a latitude, whereas 95 degrees fails on the total.
    const struct {
        exivFixture::tags tags;
        const char* what;
    } cases[] = {
        {{{"Exif.Photo.ExposureTime", "1/0"}}, "zero denominator"},
        {{{"Exif.Photo.FNumber", "0/10"}}, "f/0"},
        {{{"Exif.Photo.FocalLength", "4294967295/1"}}, "focal length beyond reason"},
        {{{"Exif.Photo.DateTimeOriginal", "2024:13:45 99:00:00"}}, "impossible date"},
        {{{"Exif.GPSInfo.GPSLatitudeRef", "N"},
          {"Exif.GPSInfo.GPSLatitude", "95/1 0/1 0/1"},
          {"Exif.GPSInfo.GPSLongitudeRef", "E"},
          {"Exif.GPSInfo.GPSLongitude", "10/1 0/1 0/1"}},
         "latitude beyond the pole"},
        {{{"Exif.GPSInfo.GPSLatitudeRef", "N"},
          {"Exif.GPSInfo.GPSLatitude", "45/1 75/1 0/1"},
          {"Exif.GPSInfo.GPSLongitudeRef", "E"},
          {"Exif.GPSInfo.GPSLongitude", "10/1 0/1 0/1"}},
         "75 minutes"},
        {{{"Exif.GPSInfo.GPSLatitudeRef", "Q"},
          {"Exif.GPSInfo.GPSLatitude", "45/1 0/1 0/1"},
          {"Exif.GPSInfo.GPSLongitudeRef", "E"},
          {"Exif.GPSInfo.GPSLongitude", "10/1 0/1 0/1"}},
         "no hemisphere"},
        {{{"Exif.GPSInfo.GPSLatitudeRef", "N"}, {"Exif.GPSInfo.GPSLatitude", "45/1 0/1 0/1"}}, "latitude alone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Saving over odd.jpg drops the tags of the case before, so the cases do not mix.
        const QString path = saved("odd.jpg", "jpg");
        exivFixture::tags tags = c.tags;
        // A sound tag beside the bad one: if the model comes back, the bad value did not end the
        // reading.
        tags.push_back({"Exif.Image.Model", "TX-5"});
        ASSERT_TRUE(exivFixture::write(path, tags));
        const photoMetadata m = photoMetadataReader::read(path);
        EXPECT_TRUE(m.ok);
        EXPECT_EQ(m.model, "TX-5");
        EXPECT_EQ(m.exposureTime, 0);
        EXPECT_EQ(m.fNumber, 0);
        EXPECT_EQ(m.focalLength, 0);
        EXPECT_FALSE(m.taken.isValid());
        EXPECT_FALSE(m.hasPosition);
    }

    const QString path = saved("texts.jpg", "jpg");
    // Expected of the make: the tab turns into a space, the control characters go and the blanks
    // at both ends are trimmed. The 5000 letters of the model show the cut at m_MaxText, which
    // must not exceed 5000 for this to hold.
    ASSERT_TRUE(exivFixture::write(path, {{"Exif.Image.Make", "  Tave\tlin\x01\x02  "},
                                          {"Exif.Image.Model", std::string(5000, 'M')}}));
    const photoMetadata m = photoMetadataReader::read(path);
    EXPECT_EQ(m.make, "Tave lin");
    EXPECT_EQ(m.model, QString(photoMetadataReader::m_MaxText, 'M'));
}

// Hostile and broken input gives a failed record with a reason, never an exception or
// a crash; a pipe is not opened (the read would block).
TEST_F(PhotoMetadata, BrokenFilesFailWithAReason)
{
    // An EXIF block whose second directory lies far beyond the file, in a JPEG that ends there.
    exifFixture::layout far;
    // Only 16 below 2^31, so adding even a small entry size in signed 32-bit arithmetic would
    // overflow instead of showing that the offset is out of range.
    far.secondOffset = 0x7FFFFFF0;
    const exifFixture::bytes hostile = exifFixture::jpegWithExif(far, {0xFF, 0xD8, 0xFF, 0xD9});
    const QByteArray hostileBytes(reinterpret_cast<const char*>(hostile.data()), qsizetype(hostile.size()));
    QByteArray truncated;
    {
        QBuffer buffer(&truncated);
        buffer.open(QIODevice::WriteOnly);
        picture(40, 40).save(&buffer, "PNG");
    }
    // A PNG signature takes 8 bytes and the header chunk 25, so 30 bytes end inside that first
    // chunk, before its checksum is complete.
    truncated.truncate(30);

    // The far directory is dropped; the sound first one (its dummy Make entry) is read.
    const struct {
        QByteArray bytes;
        const char* name;
        bool ok;
        const char* make;
    } files[] = {
        {QByteArray(), "empty.jpg", false, ""},
        {QByteArray(1000, 'x'), "text.jpg", false, ""},
        {hostileBytes, "far.jpg", true, "DCBA"},
        {truncated, "truncated.png", false, ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const photoMetadata fromFile = photoMetadataReader::read(written(f.name, f.bytes));
        const photoMetadata fromBytes = photoMetadataReader::readBytes(f.bytes);
        for (const photoMetadata& m : {fromFile, fromBytes}) {
            EXPECT_EQ(m.ok, f.ok);
            // Ties the two fields together: an error text is present exactly when the record is
            // not ok.
            EXPECT_EQ(m.error.isEmpty(), f.ok) << m.error.toStdString();
            EXPECT_EQ(m.make, f.make);
            EXPECT_FALSE(m.hasPosition);
        }
    }

    const QString fifo = m_dir.filePath("pipe.jpg");
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test run
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, m_dir.path(), m_dir.filePath("missing.jpg")}) {
        const photoMetadata m = photoMetadataReader::read(path);
        EXPECT_FALSE(m.ok);
        EXPECT_FALSE(m.error.isEmpty());
    }
}

TEST(PhotoMetadataTexts, FormatsAsTheInfoPanelShowsThem)
{
    // A fraction is expected where the reciprocal is whole: 0.5 gives 1/2, but 1/0.4 = 2.5 is not,
    // so 0.4 stays decimal. Zero stands for an unknown time and gives no text.
    const struct {
        double seconds;
        const char* text;
    } exposures[] = {{1.0 / 250, "1/250 s"}, {1.0 / 8000, "1/8000 s"}, {0.5, "1/2 s"}, {0.4, "0.4 s"},
                     {1, "1 s"},          {2.5, "2.5 s"},             {30, "30 s"}, {0, ""}};
    for (const auto& e : exposures)
        EXPECT_EQ(photoMetadataReader::exposureText(e.seconds), e.text) << e.seconds;
    EXPECT_EQ(photoMetadataReader::fNumberText(2.8), "f/2.8");
    EXPECT_EQ(photoMetadataReader::fNumberText(11), "f/11");
    EXPECT_EQ(photoMetadataReader::fNumberText(std::exp2(4.0 / 2)), "f/4");
    EXPECT_EQ(photoMetadataReader::focalLengthText(50), "50 mm");
    // 4.25 is exact in binary, a true tie at one decimal: it must round up to 4.3, where rounding
    // to even would give 4.2.
    EXPECT_EQ(photoMetadataReader::focalLengthText(4.25), "4.3 mm");

    photoMetadata m;
    m.make = "NIKON CORPORATION";
    m.model = "NIKON D850";
    // The make is left out although it differs from the model's start as a whole; the shared word
    // NIKON is enough to avoid showing it twice.
    EXPECT_EQ(photoMetadataReader::cameraText(m), "NIKON D850");
    m.make = "Tavelin";
    m.model = "TX-5";
    EXPECT_EQ(photoMetadataReader::cameraText(m), "Tavelin TX-5");
    m.make.clear();
    // With no make, the model must stand without a leading blank.
    EXPECT_EQ(photoMetadataReader::cameraText(m), "TX-5");

    EXPECT_EQ(photoMetadataReader::positionText(-33.86, 151.2), "33.86000° S, 151.20000° E");
    // The panel text uses hemisphere letters and five decimals, while the geo URL keeps the sign,
    // puts latitude first and has six decimals.
    EXPECT_EQ(photoMetadataReader::geoUrl(-33.86, 151.2).toString(), "geo:-33.860000,151.200000");
    const QUrl web = photoMetadataReader::webMapUrl(48.85837, 2.29448);
    EXPECT_EQ(web.scheme(), "https");
    // Only the scheme and the two coordinates are pinned down, so the map service can change
    // without touching this test.
    EXPECT_TRUE(web.toString().contains("48.858370") && web.toString().contains("2.294480"));
}
