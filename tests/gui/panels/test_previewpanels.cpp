/*
 * Feeds files, thumbnails and hand-made records to the preview and the info panel, then checks
 * both the drawing and the description. In most tests one call on the preview emits an imageInfo,
 * which a signal spy records and the connected info panel turns into text. Drawings are read back
 * as pixels from a grab of the preview, so no window has to be shown. The default locale and the
 * URL opener are shared by the whole process, so tests that replace them put them back before they
 * end.
 */
#include "panels/previewcanvas.h"
#include "panels/tlinfowidget.h"
#include "thumbs/thumbnail.h"

#include "common/exiffixture.h"
#include "common/exivfixture.h"
#include "internet/desktopserviceopenurlthread.h"

#include <QBuffer>

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The preview and the info panel wired as the main window wires them.
struct previewPanels {
    PreviewCanvas preview;
    TLInfoWidget info;
    previewPanels()
    {
        // Both widgets live in the same thread, so the slot runs inside the emit and the panel's
        // texts can be checked as soon as a preview call returns.
        QObject::connect(&preview, &PreviewCanvas::showImageInfo, &info, &TLInfoWidget::showImageInfo);
        // The pixel positions probed in the tests below are worked out for this size.
        preview.resize(300, 300);
    }
};

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

}

TEST(PreviewCanvas, FormatImageSizeSwitchesUnitsAt1024BytesAnd1000KilobytesWithOneDecimalForSmallNumbers)
{
    // The expected texts group thousands with a comma, which comes from the default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The unit follows the byte count, not the rounded text: 1023999 is just under 1000 * 1024 and
    // stays "1,000 KB", while 1024000 is about 0.98 MB and reads "1.0 MB". MB is the largest unit,
    // so 5 GB reads "5,120 MB".
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 Byte"},
        {1023, "1,023 Byte"},
        {1024, "1.0 KB"},
        {1535, "1.5 KB"},
        {102297, "99.9 KB"},
        // 99.96 KB: rounding to one decimal would read "100.0".
        {102359, "100 KB"},
        {839680, "820 KB"},
        {1023999, "1,000 KB"},
        {1024000, "1.0 MB"},
        {1395331, "1.3 MB"},
        {5LL * 1024 * 1024 * 1024, "5,120 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewCanvas::formatImageSize(c.bytes).toStdString(), c.text) << c.bytes;
    QLocale::setDefault(QLocale::c());
}

TEST(PreviewCanvas, PicturesAreCentredAndShrunkButNeverEnlarged)
{
    // One scale serves both sides: 1000 x 500 in 300 x 300 shrinks by 0.3 to 300 x 150, leaving 75
    // above. 301 x 300 becomes 300 x 299, and the half pixel left over rounds to a top of 1. An
    // empty picture gives an empty rectangle.
    const struct {
        QSize picture;
        QSize panel;
        QRect drawn;
    } cases[] = {
        {{100, 50}, {300, 300}, {100, 125, 100, 50}},
        {{1000, 500}, {300, 300}, {0, 75, 300, 150}},
        {{500, 1000}, {300, 200}, {100, 0, 100, 200}},
        {{301, 300}, {300, 300}, {0, 1, 300, 299}},
        {{0, 0}, {300, 300}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewCanvas::fitRect(c.picture.width(), c.picture.height(), c.panel), c.drawn) << c.picture.width();
}

TEST(PreviewCanvas, AFileIsShownAndDescribedAndAnUnreadableOneGetsTheFailurePicture)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("red.png");
    ASSERT_TRUE(filled(120, 60, Qt::red).save(good));
    // Image-like name, bytes no decoder reads.
    const QString bad = dir.filePath("broken.jpg");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'x'));
    file.close();

    previewPanels panels;
    // Each takeFirst below empties the spy again, so a count of 1 after the next call means
    // exactly one new signal.
    QSignalSpy infos(&panels.preview, &PreviewCanvas::showImageInfo);

    panels.preview.setImageFileInfo(QFileInfo(good));
    ASSERT_EQ(infos.count(), 1);
    imageInfo info = infos.takeFirst().at(0).value<imageInfo>();
    EXPECT_TRUE(info.valid);
    EXPECT_FALSE(info.loadFailed);
    EXPECT_FALSE(info.internet);
    EXPECT_EQ(info.path, QFileInfo(good).absoluteFilePath());
    EXPECT_EQ(info.fileName, "red.png");
    EXPECT_EQ(info.fileSize, PreviewCanvas::formatImageSize(QFileInfo(good).size()));
    EXPECT_EQ(info.width, 120u);
    EXPECT_EQ(info.height, 60u);
    EXPECT_EQ(panels.info.fileName(), "red.png");
    EXPECT_EQ(panels.info.imageSize(), "120 x 60 pixels");
    EXPECT_EQ(panels.info.fileNameToolTip(), info.path);
    // Drawn at its own size in the middle of the 300 x 300 panel.
    const QImage shown = panels.preview.grab().toImage();
    // The 120 x 60 picture covers about x 90 to 210 and y 120 to 180, so the first probe is inside
    // it and the second 10 pixels above it. PNG is lossless, which allows an exact colour match.
    EXPECT_EQ(QColor(shown.pixel(150, 150)), QColor(Qt::red));
    EXPECT_NE(QColor(shown.pixel(150, 110)), QColor(Qt::red));

    panels.preview.setImageFileInfo(QFileInfo(bad));
    ASSERT_EQ(infos.count(), 1);
    info = infos.takeFirst().at(0).value<imageInfo>();
    // valid means that there is something to describe, so it stays true for a file that fails to
    // decode; loadFailed carries the failure.
    EXPECT_TRUE(info.valid);
    EXPECT_TRUE(info.loadFailed);
    EXPECT_TRUE(panels.preview.loadFailed());
    const QImage failure(":/loadFailureImage");
    ASSERT_FALSE(failure.isNull());
    // The size described is that of the failure picture, as the broken file has none to give.
    EXPECT_EQ(info.width, std::uint32_t(failure.width()));
    EXPECT_EQ(info.height, std::uint32_t(failure.height()));
    EXPECT_EQ(panels.info.fileName(), "broken.jpg");

    // Clearing also emits a record, an invalid one, and this is what empties the panel's texts.
    panels.preview.clearCanvas();
    EXPECT_FALSE(infos.takeFirst().at(0).value<imageInfo>().valid);
    EXPECT_TRUE(panels.preview.pictureSize().isEmpty());
    EXPECT_EQ(panels.info.fileName(), "");
    EXPECT_EQ(panels.info.fileSize(), "");
    EXPECT_EQ(panels.info.imageSize(), "");
}

TEST(PreviewCanvas, LargeFilesAreDescribedByTheirFullSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.jpg");
    // Three times the decoding limit, so a size taken from a reduced decode would differ from the
    // one expected below.
    ASSERT_TRUE(filled(3 * PreviewCanvas::m_MaxDecodedSide, 600, Qt::blue).save(path, "JPEG"));
    previewPanels panels;
    QSignalSpy infos(&panels.preview, &PreviewCanvas::showImageInfo);
    panels.preview.setImageFileInfo(QFileInfo(path));
    const imageInfo info = infos.takeFirst().at(0).value<imageInfo>();
    EXPECT_EQ(info.width, std::uint32_t(3 * PreviewCanvas::m_MaxDecodedSide));
    EXPECT_EQ(info.height, 600u);
    const QImage shown = panels.preview.grab().toImage();
    // JPEG changes colours slightly, so the channels are held to bounds instead of exact values.
    EXPECT_LT(QColor(shown.pixel(150, 150)).red(), 40);
    EXPECT_GT(QColor(shown.pixel(150, 150)).blue(), 200);
}

// A camera held upright writes a wide picture and orientation 6: shown and described
// as the high picture it is.
TEST(PreviewCanvas, TurnedPhotosAreShownAndDescribedUpright)
{
    QTemporaryDir dir;
    QByteArray stored;
    QBuffer buffer(&stored);
    buffer.open(QIODevice::WriteOnly);
    QImage wide = filled(400, 200, Qt::blue);
    for (int y = 0; y < 200; ++y)
        for (int x = 300; x < 400; ++x)
            wide.setPixel(x, y, qRgb(250, 0, 0)); // the right end of the stored rows: the bottom when upright
    ASSERT_TRUE(wide.save(&buffer, "JPEG", 95));
    exifFixture::layout l;
    // Tag 0x112 is the Exif orientation, stored as one 16-bit value (type 3, count 1). The value 6
    // asks for a quarter turn clockwise on display.
    l.first = {{0x112, 3, 1, 6}};
    l.noSecondDirectory = true;
    // The first two bytes of the stored picture are the JPEG start marker; only what follows them
    // is passed on.
    const exifFixture::bytes file = exifFixture::jpegWithExif(l, {}, exifFixture::bytes(stored.begin() + 2, stored.end()));
    const QString path = dir.filePath("portrait.jpg");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
    out.close();

    previewPanels panels;
    QSignalSpy infos(&panels.preview, &PreviewCanvas::showImageInfo);
    panels.preview.setImageFileInfo(QFileInfo(path));
    const imageInfo info = infos.takeFirst().at(0).value<imageInfo>();
    EXPECT_EQ(info.width, 200u);
    EXPECT_EQ(info.height, 400u);
    const QImage shown = panels.preview.grab().toImage();
    // Upright, the red part is the lowest quarter. In the 150 x 300 drawing it begins at y 225, so
    // 80 lies in the blue and 280 in the red.
    EXPECT_GT(QColor(shown.pixel(150, 80)).blue(), 200);
    EXPECT_GT(QColor(shown.pixel(150, 280)).red(), 200); // shrunk into 300 x 300: 150 x 300
}

TEST(PreviewCanvas, InternetThumbnailsShowTheirOwnPictureAndTheirPageAddress)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    previewPanels panels;
    QSignalSpy infos(&panels.preview, &PreviewCanvas::showImageInfo);

    // A Yahoo result whose address ends in a 60-character name: three lines.
    const QString longName = QString(25, 'a') + QString(25, 'b') + QString(10, 'c');
    thumbnail yahoo;
    // The second flag makes the preview read m_YahooResult; the other thumbnail below lacks it and
    // is described from m_FlickrResult.
    yahoo.m_uFlags |= thumbnail::m_INetFlag | thumbnail::m_IsFromYahooFlag;
    yahoo.m_Thumb = filled(80, 40, Qt::green);
    yahoo.m_YahooResult.clickUrl = "http://pictures.example/big/" + longName;
    yahoo.m_YahooResult.width = 1600;
    yahoo.m_YahooResult.height = 800;
    panels.preview.setThumbnail(&yahoo);
    imageInfo info = infos.takeFirst().at(0).value<imageInfo>();
    EXPECT_TRUE(info.internet);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.path, yahoo.m_YahooResult.clickUrl);
    EXPECT_TRUE(info.fileName.isEmpty());
    // The drawing uses the small picture held in the thumbnail, while the panel reports the 1600 x
    // 800 of the search result.
    EXPECT_EQ(panels.preview.pictureSize(), QSize(80, 40));
    EXPECT_EQ(panels.info.fileName(),
              QString(25, 'a') + "<br></br>" + QString(25, 'b') + "<br></br>" + QString(10, 'c'));
    EXPECT_EQ(panels.info.fileSize(), "unknown");
    EXPECT_EQ(panels.info.imageSize(), "1600 x 800 pixels");
    EXPECT_EQ(QColor(panels.preview.grab().toImage().pixel(150, 150)), QColor(Qt::green));

    thumbnail flickr;
    flickr.m_uFlags |= thumbnail::m_INetFlag;
    flickr.m_Thumb = filled(40, 40, Qt::yellow);
    flickr.m_FlickrResult.id = "12345";
    flickr.m_FlickrResult.owner = "someone";
    panels.preview.setThumbnail(&flickr);
    info = infos.takeFirst().at(0).value<imageInfo>();
    EXPECT_EQ(info.path, flickr.m_FlickrResult.photoPageURL());
    // No dimensions were given for this result, so the record carries 0 and the panel writes
    // "unknown" instead of "0 x 0".
    EXPECT_EQ(info.width, 0u);
    EXPECT_EQ(panels.info.fileSize(), "unknown");
    EXPECT_EQ(panels.info.imageSize(), "unknown");

    panels.preview.setThumbnail(nullptr);
    EXPECT_FALSE(infos.takeFirst().at(0).value<imageInfo>().valid);
    EXPECT_EQ(panels.info.fileName(), "");
    QLocale::setDefault(QLocale::c());
}

TEST(TLInfoWidget, InternetNamesBreakBeforeEvery25thCharacterAndFileNamesStayPlain)
{
    // A break comes only when another character follows a full group of 25: 25 characters stay
    // whole, 26 give one break, and 50 also give one, with none at the end.
    const struct {
        bool internet;
        QString path;
        QString fileName;
        QString shown;
    } cases[] = {
        {true, "http://a.example/short.jpg", "", "short.jpg"},
        {true, "http://a.example/" + QString(25, 'x'), "", QString(25, 'x')},
        {true, "http://a.example/" + QString(26, 'x'), "", QString(25, 'x') + "<br></br>x"},
        {true, "http://a.example/" + QString(50, 'x'), "", QString(25, 'x') + "<br></br>" + QString(25, 'x')},
        // A name that looks like markup is escaped, not interpreted.
        {true, "http://a.example/a<b>&c.jpg", "", "a&lt;b&gt;&amp;c.jpg"},
        {false, "/photos/a<b>.jpg", "a<b>.jpg", "a<b>.jpg"},
    };
    // One widget serves all cases, so each record must fully replace the name shown before it.
    TLInfoWidget info;
    for (const auto& c : cases) {
        imageInfo record;
        record.valid = true;
        record.internet = c.internet;
        record.path = c.path;
        record.fileName = c.fileName;
        info.showImageInfo(record);
        EXPECT_EQ(info.fileName(), c.shown) << c.path.toStdString();
    }
}

// A photograph's own record reaches the Info panel through the preview: each row with
// a value is shown, the rest hidden; the map button opens the geo: address, and the web
// map when the desktop has no program for it.
TEST(InfoPanel, ShowsThePhotographsRecordAndOpensItsPosition)
{
    QTemporaryDir dir;
    previewPanels panels;
    const QString plain = dir.filePath("plain.jpg");
    ASSERT_TRUE(filled(90, 60, Qt::red).save(plain));
    const QString camera = dir.filePath("camera.jpg");
    ASSERT_TRUE(filled(90, 60, Qt::blue).save(camera));
    // Rationals are written as fractions: 18/10 is f/1.8, and 48/1 30/1 0/1 is 48 degrees 30
    // minutes, or 48.5. West makes the longitude negative, so 2 degrees 15 minutes becomes -2.25
    // in the geo: address.
    ASSERT_TRUE(exivFixture::write(camera, {{"Exif.Image.Make", "Tavelin"},
                                            {"Exif.Image.Model", "TX-5"},
                                            {"Exif.Photo.LensModel", "TX 50mm F1.8"},
                                            {"Exif.Photo.DateTimeOriginal", "2024:05:17 14:03:09"},
                                            {"Exif.Photo.ExposureTime", "1/125"},
                                            {"Exif.Photo.FNumber", "18/10"},
                                            {"Exif.Photo.ISOSpeedRatings", "800"},
                                            {"Exif.Photo.FocalLength", "50/1"},
                                            {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                            {"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"},
                                            {"Exif.GPSInfo.GPSLongitudeRef", "W"},
                                            {"Exif.GPSInfo.GPSLongitude", "2/1 15/1 0/1"}}));
    const QStringList rows = {"taken", "camera", "lens", "exposure", "fnumber", "iso", "focal", "position"};

    panels.preview.setImageFileInfo(QFileInfo(camera));
    const TLInfoWidget& info = panels.info;
    EXPECT_EQ(info.imageSize(), "90 x 60 pixels");
    const QMap<QString, QString> expected = {
        {"taken", QLocale().toString(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9)), QLocale::ShortFormat)},
        {"camera", "Tavelin TX-5"},
        {"lens", "TX 50mm F1.8"},
        {"exposure", "1/125 s"},
        {"fnumber", "f/1.8"},
        {"iso", "800"},
        {"focal", "50 mm"},
        {"position", "48.50000° N, 2.25000° W"}};
    for (const QString& row : rows) {
        EXPECT_EQ(info.metadataValue(row), expected.value(row)) << row.toStdString();
        EXPECT_TRUE(info.isMetadataRowShown(row)) << row.toStdString();
    }
    // isHidden reports the button's own setting. isVisible would be false throughout, because the
    // panel is never shown.
    EXPECT_FALSE(info.mapButton()->isHidden());
    EXPECT_EQ(info.mapUrl(), QUrl("geo:48.500000,-2.250000"));

    // The first opener has no program for geo: addresses; the web map follows.
    QMutex mutex;
    QList<QUrl> asked;
    // The opener is called from another thread, hence the lock around the list. Returning false
    // for geo: is what makes the request for the https map follow.
    desktopServiceOpenUrlThread::setOpener([&](const QUrl& url) {
        const QMutexLocker lock(&mutex);
        asked << url;
        return url.scheme() == "https";
    });
    info.mapButton()->click();
    const bool both = QTest::qWaitFor([&] {
        const QMutexLocker lock(&mutex);
        return asked.size() == 2;
    }, 5000);
    QTest::qWait(50);
    // The opener holds references to the local mutex and list, so it is removed before the
    // assertion, which leaves the test at once when it fails. The short wait before it gives the
    // last call time to return.
    desktopServiceOpenUrlThread::setOpener({});
    ASSERT_TRUE(both);
    EXPECT_EQ(asked.at(0).scheme(), "geo");
    EXPECT_EQ(asked.at(1), photoMetadataReader::webMapUrl(48.5, -2.25));

    // A picture without a record, then nothing: the rows go away again.
    for (const bool none : {false, true}) {
        // The first pass loads a picture without a record while the camera's values are still
        // shown, so rows left over from the previous file would be noticed.
        if (none)
            panels.preview.clearCanvas();
        else
            panels.preview.setImageFileInfo(QFileInfo(plain));
        for (const QString& row : rows)
            EXPECT_FALSE(info.isMetadataRowShown(row)) << row.toStdString();
        EXPECT_TRUE(info.mapButton()->isHidden());
        EXPECT_TRUE(info.mapUrl().isEmpty());
    }
}
