/*
 * Runs the thumb and exif commands on files built in a temporary folder and checks the exit
 * status, the printed line and the picture written. jpegBytes makes plain one-colour JPEGs, the
 * fixtures wrap them as EXIF previews or DNG files, and write puts the bytes where the command
 * finds them. The previews differ in size from the photos around them, so the result shows which
 * picture was used. Further tests cover a PNG with a false chunk length and arguments that must be
 * refused.
 */
#include "imageio.h"

#include "common/clirunner.h"
#include "common/dngfixture.h"
#include "common/exiffixture.h"
#include "common/pngfixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

cliRun cli(const QStringList& args)
{
    return runTavelinCli(args, 60000);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A JPEG of one colour written by our own saver (no image plugin needed here).
QByteArray jpegBytes(const QTemporaryDir& dir, unsigned int w, unsigned int h, unsigned char r)
{
    imagev2<unsigned char> img;
    img.create(w, h, 3);
    // One value for each of the three channels given to create.
    const unsigned char colour[3] = {r, 90, 40};
    img.fill(colour);
    // Each call overwrites the same tmp.jpg, so the bytes are handed back and not the path.
    const QString path = dir.filePath("tmp.jpg");
    imageIO::jpegSave(imageIO::jpegGetSaver(QFile::encodeName(path).constData(), img));
    return readAll(path);
}

// ASSERT_TRUE needs a void function and leaves only this helper, not the calling test. The file is
// closed on return, so its bytes are on disk before the tool starts.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(CliThumb, PrintsSizeAndSourceAndWritesThePicture)
{
    QTemporaryDir dir;
    const QByteArray photo = jpegBytes(dir, 4000, 3000, 200);
    const QByteArray preview = jpegBytes(dir, 320, 240, 30);
    write(dir.filePath("photo.jpg"), photo);
    exifFixture::layout l;
    // The + 2 skips the start-of-image marker that opens every JPEG, as the photo's remaining
    // segments are placed inside another JPEG here.
    const exifFixture::bytes withExif = exifFixture::jpegWithExif(
        l, exifFixture::bytes(preview.begin(), preview.end()), exifFixture::bytes(photo.begin() + 2, photo.end()));
    write(dir.filePath("camera.jpg"), QByteArray(reinterpret_cast<const char*>(withExif.data()), qsizetype(withExif.size())));
    QImage alpha(2000, 3, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    ASSERT_TRUE(alpha.save(dir.filePath("strip.png")));
    write(dir.filePath("noise.jpg"), QByteArray(5000, 'x'));
    // Held upright: the camera stores the picture wide and records orientation 6.
    exifFixture::layout turned;
    // Tag 0x112 is the EXIF orientation, stored as one 16-bit value (type 3, count 1). Value 6
    // needs a quarter turn, so the 160x120 result is expected as 120x160.
    turned.first = {{0x112, 3, 1, 6}};
    const exifFixture::bytes turnedFile = exifFixture::jpegWithExif(
        turned, exifFixture::bytes(preview.begin(), preview.end()), exifFixture::bytes(photo.begin() + 2, photo.end()));
    write(dir.filePath("turned.jpg"), QByteArray(reinterpret_cast<const char*>(turnedFile.data()), qsizetype(turnedFile.size())));
    const QByteArray dngPreview = jpegBytes(dir, 640, 480, 120);
    dngFixture::layout dng;
    // The layout takes the size apart from the bytes, so both must agree with the 640x480 JPEG
    // made above.
    dng.preview.assign(dngPreview.begin(), dngPreview.end());
    dng.previewWidth = 640;
    dng.previewHeight = 480;
    const dngFixture::bytes dngFile = dngFixture::dng(dng);
    write(dir.filePath("camera.dng"), QByteArray(reinterpret_cast<const char*>(dngFile.data()), qsizetype(dngFile.size())));

    // The plain photo comes out at an eighth of 4000x3000, and at a quarter when 1000 is asked
    // for; asking for 64 goes no lower than the eighth. The 320x240 EXIF preview is halved and the
    // 640x480 DNG preview quartered. The strip's 2000x3 becomes 5333x8 because 2000 * 8 / 3 =
    // 5333.
    const struct {
        QStringList args;
        const char* line;
        int status;
        QSize size;
    } cases[] = {
        {{"photo.jpg"}, "500x375 jpeg\n", 0, {500, 375}},
        {{"--size", "64", "photo.jpg"}, "500x375 jpeg\n", 0, {500, 375}},
        {{"--size", "1000", "photo.jpg"}, "1000x750 jpeg\n", 0, {1000, 750}},
        {{"camera.jpg"}, "160x120 exif\n", 0, {160, 120}},
        {{"strip.png"}, "1024x8 reader\n", 0, {1024, 8}}, // 5333x8 fitted, shrunk to the 1024 limit
        {{"noise.jpg"}, "0x0 failed\n", 1, {0, 0}}, // nothing written
        {{"turned.jpg"}, "120x160 exif\n", 0, {120, 160}},
        {{"camera.dng"}, "160x120 raw\n", 0, {160, 120}},
    };
    for (const auto& c : cases) {
        QStringList args = QStringList{"thumb"};
        // Only picture names get the folder in front; options and their numbers stay as they are.
        for (const QString& a : c.args)
            args.append(a.endsWith(".jpg") || a.endsWith(".png") || a.endsWith(".dng") ? dir.filePath(a) : a);
        const QString out = dir.filePath("out.png");
        // Without this the noise case, which writes nothing, would find the picture of the case
        // before it. A missing file loads as a null QImage of size 0x0, as the table expects.
        QFile::remove(out);
        args.append(out);
        const cliRun r = cli(args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.line);
        EXPECT_EQ(QImage(out).size(), c.size) << c.args.join(' ').toStdString();
    }

    // Transparent pixels are shown over the checkerboard, as a folder load does.
    ASSERT_TRUE(cli({"thumb", dir.filePath("strip.png"), dir.filePath("strip_out.png")}).status == 0);
    const QImage shown(dir.filePath("strip_out.png"));
    // The strip is fully transparent, so only the board shows: x 0 and x 32 lie on squares of
    // different grey.
    EXPECT_EQ(qRed(shown.pixel(0, 0)), 170);
    EXPECT_EQ(qRed(shown.pixel(32, 0)), 85);
}

// 94 bytes whose text chunk claims 2 GB: libpng, through Qt's reader, allocated and
// cleared it, 2.1 GB at the peak. The file fails at the size of the file instead.
TEST(CliThumb, APngChunkClaimingTwoGigabytesFailsWithinTheFile)
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath("bomb.png");
    write(bomb, pngFixture::bomb());
    ASSERT_EQ(QFile(bomb).size(), 94);
    const cliRun r = cli({"thumb", bomb, dir.filePath("out.png")});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "0x0 failed\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.png")));
    // 300 << 20 is 314572800 bytes, far below the 2 GB the chunk claims.
    EXPECT_LT(childrenPeakResidentBytes(), 300ll << 20);
}

TEST(CliExif, WritesThePreviewBytesUnchanged)
{
    QTemporaryDir dir;
    const QByteArray preview = jpegBytes(dir, 160, 120, 10);
    // EXIF data may be stored in either byte order, and the preview must be found in both.
    for (bool little : {true, false}) {
        exifFixture::layout l;
        l.littleEndian = little;
        const exifFixture::bytes file =
            exifFixture::jpegWithExif(l, exifFixture::bytes(preview.begin(), preview.end()));
        write(dir.filePath("camera.jpg"), QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
        const cliRun r = cli({"exif", dir.filePath("camera.jpg"), dir.filePath("preview.jpg")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // Equality of the bytes rules out decoding and saving the preview again, which would alter
        // a JPEG.
        EXPECT_EQ(readAll(dir.filePath("preview.jpg")), preview);
    }
    write(dir.filePath("plain.jpg"), preview); // a JPEG without EXIF
    const cliRun none = cli({"exif", dir.filePath("plain.jpg"), dir.filePath("none.jpg")});
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.jpg")));
}

TEST(CliThumbExif, UsageErrorsExitTwoWithOneLine)
{
    QTemporaryDir dir;
    // The file exists but holds one byte. The cases naming it are refused for their arguments,
    // with status 2, not for a picture that fails to load, which gives 1.
    write(dir.filePath("a.jpg"), QByteArray("x"));
    const QStringList cases[] = {
        {"thumb", dir.filePath("missing.jpg"), dir.filePath("o.png")},
        {"thumb", dir.filePath("a.jpg")},
        {"thumb", "--size", "0", dir.filePath("a.jpg"), dir.filePath("o.png")},
        {"thumb", "--size", "big", dir.filePath("a.jpg"), dir.filePath("o.png")},
        {"thumb", "--size"},
        {"thumb", "--fast", dir.filePath("a.jpg"), dir.filePath("o.png")},
        {"exif", dir.filePath("missing.jpg"), dir.filePath("o.jpg")},
        {"exif", dir.filePath("a.jpg")},
    };
    for (const QStringList& args : cases) {
        const cliRun r = cli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        // One newline means one line of explanation, with no usage text after it.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
