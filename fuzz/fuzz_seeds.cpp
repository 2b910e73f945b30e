// Writes starting inputs for the fuzz targets into OUTDIR/{yahoo,flickr,raw,heif,metadata}:
// answer pages as the services send them, DNG files with a JPEG preview in each of
// the eight orientations, small HEIC/AVIF files with and without a thumbnail, and
// JPEG, PNG, TIFF, WebP and HEIC files with a camera's EXIF and XMP tags. A
// fuzzer starting from nothing would take long to find a TIFF or HEIF structure.
//   fuzz_seeds OUTDIR
#include "common/dngfixture.h"
#include "common/exivfixture.h"
#include "common/heiffixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

// Succeeds only when the file opens and takes every byte; a short write counts as a failure. The
// folder must already exist, which main sees to before the first call.
bool save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Red rises from left to right, green from top to bottom, and blue is the XOR of the coordinates,
// so a turned or mirrored copy can be told from the original. With w = 320, x = 160 gives red 160
// * 255 / 320 = 127, and the last column reaches 254.
QImage photo(int w, int h)
{
    QImage p(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 0xFF));
    return p;
}

// Encodes in memory at quality 80. The buffer writes straight into bytes, so bytes is declared
// first and outlives it.
QByteArray jpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Qt has already taken its own options out of argv here, so argc counts the program name and
    // what is left.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates OUTDIR itself and accepts folders that exist. If one cannot be made, the
    // writes into it fail and clear ok.
    for (const char* sub : {"yahoo", "flickr", "raw", "heif", "metadata"})
        QDir().mkpath(out.filePath(sub));
    // Collected with &=, which does not short-circuit, so one failed seed does not keep the later
    // ones from being written.
    bool ok = true;

    const QByteArray result = "<Result><Title>t</Title><Url>http://x/full.jpg</Url><ClickUrl>http://x/click</ClickUrl>"
                              "<RefererUrl>http://x/page</RefererUrl><Height>375</Height><Width>500</Width>"
                              "<Thumbnail><Url>http://x/t.jpg</Url><Height>96</Height></Thumbnail></Result>";
    // The page claims 77 results but holds two, as one page of a longer answer does.
    ok &= save(out.filePath("yahoo/page.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultSet "
                                               "totalResultsAvailable=\"77\">" + result + result + "</ResultSet>\n");
    ok &= save(out.filePath("flickr/page.xml"),
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rsp stat=\"ok\"><photos page=\"1\" perpage=\"50\" "
               "total=\"120\"><photo id=\"2636\" owner=\"47@N01\" secret=\"a12\" server=\"2\" farm=\"3\" title=\"T\" "
               "ispublic=\"1\" isfriend=\"0\" isfamily=\"0\"/></photos></rsp>\n");
    // A failure answer without any photos element, so the fuzzer also starts from the error path.
    ok &= save(out.filePath("flickr/error.xml"), "<rsp stat=\"fail\"><err code=\"100\" msg=\"Invalid API Key\"/></rsp>");

    // Encoded once and copied into each DNG below; the eight files differ only in the orientation
    // they are given.
    const QByteArray preview = jpeg(photo(320, 240));
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        dngFixture::layout l;
        l.preview.assign(preview.begin(), preview.end());
        l.previewWidth = 320;
        l.previewHeight = 240;
        l.orientation = orientation;
        const dngFixture::bytes dng = dngFixture::dng(l);
        ok &= save(out.filePath(QString("raw/preview-%1.dng").arg(orientation)),
                   QByteArray(reinterpret_cast<const char*>(dng.data()), qsizetype(dng.size())));
    }

    ok &= heifFixture::write(out.filePath("heif/plain.heic"), photo(256, 192));
    ok &= heifFixture::write(out.filePath("heif/thumbnail.heic"), photo(512, 384), false, photo(512, 384), 160, 6);
    ok &= heifFixture::write(out.filePath("heif/plain.avif"), photo(128, 96), true);

    // Values are text in Exiv2's notation, with rationals as numerator/denominator: 28/10 is
    // f/2.8. The position is in degrees, minutes and seconds, so 48/1 51/1 30/1 is 48 + 51/60 +
    // 30/3600, about 48.858 north, and 2/1 17/1 40/1 is about 2.294 east.
    const exivFixture::tags camera = {{"Exif.Image.Make", "Tavelin"},
                                      {"Exif.Image.Model", "TX-5"},
                                      {"Exif.Image.Orientation", "6"},
                                      {"Exif.Photo.LensModel", "TX 50mm"},
                                      {"Exif.Photo.DateTimeOriginal", "2024:05:17 14:03:09"},
                                      {"Exif.Photo.ExposureTime", "1/250"},
                                      {"Exif.Photo.FNumber", "28/10"},
                                      {"Exif.Photo.ISOSpeedRatings", "400"},
                                      {"Exif.Photo.FocalLength", "50/1"},
                                      {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                      {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 30/1"},
                                      {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                      {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 40/1"},
                                      {"Xmp.xmp.Rating", "4"}};
    for (const char* format : {"jpg", "png", "tif", "webp"}) {
        const QString path = out.filePath(QStringLiteral("metadata/camera.") + format);
        // The picture has to exist before tags can be added to it, and a failed save skips the
        // tagging. A Qt without a writer for one of the formats, such as WebP, therefore makes the
        // run report failure.
        ok &= photo(64, 48).save(path, format) && exivFixture::write(path, camera);
    }
    // Here the same tags are handed over as a ready EXIF block while the file is written, not
    // added to it afterwards.
    ok &= heifFixture::write(out.filePath("metadata/camera.heic"), photo(64, 48), false, QImage(), 0, 1,
                             exivFixture::exifBlock(camera));
    if (!ok)
        std::fprintf(stderr, "fuzz_seeds: some seeds could not be written\n");
    return ok ? 0 : 1;
}
