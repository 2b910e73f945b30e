#include "thumbs/thumbnailcalculator.h"

#include "common/exiffixture.h"
#include "folders/folderloader.h"
#include "thumbs/thumbnailloader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// A photograph-like scene: a sky-to-ground gradient, a few hard-edged shapes and a
// light grain like a sensor's, so that the edge and colour blocks of the vector have
// something to measure. `variant` changes colours and layout.
QImage scene(int w, int h, int variant)
{
    QImage picture(w, h, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, variant ? QColor(200, 90, 40) : QColor(70, 120, 200));
    sky.setColorAt(0.6, variant ? QColor(240, 200, 120) : QColor(180, 210, 240));
    sky.setColorAt(1, variant ? QColor(60, 30, 20) : QColor(40, 90, 30));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(variant ? QColor(20, 20, 90) : QColor(240, 230, 60));
    painter.drawEllipse(QRectF(w * (variant ? 0.1 : 0.6), h * 0.1, w * 0.2, w * 0.2));
    painter.setBrush(variant ? QColor(230, 230, 230) : QColor(90, 50, 30));
    for (int i = 0; i < 6; ++i)
        painter.drawRect(QRectF(w * (0.05 + 0.15 * i), h * (0.55 - 0.05 * (i % 3)), w * 0.08, h * 0.45));
    painter.end();

    QRandomGenerator grain(7);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(grain.bounded(13)) - 6;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return picture;
}

exifFixture::bytes jpegBytes(const QImage& picture, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "JPG", quality));
    return exifFixture::bytes(data.begin(), data.end());
}

void writeFile(const QString& path, const exifFixture::bytes& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

float squaredDistance(const lumetra::image& a, const lumetra::image& b)
{
    float d = 0;
    for (unsigned int i = 0; i < lumetra::image::featureDataSize(); ++i) {
        const float diff = a.featureData()[i] - b.featureData()[i];
        d += diff * diff;
    }
    return d;
}

} // namespace

TEST(featurePicture, isTheThumbnailAtItsCanonicalSize)
{
    struct {
        QSize in, out;
    } const cases[] = {
        {{160, 120}, {128, 96}}, // an EXIF preview
        {{500, 375}, {128, 96}}, // a 4000x3000 photograph decoded at 1/8
        {{128, 96}, {128, 96}},  // the reader's size: used as it is
        {{375, 500}, {96, 128}},
        {{64, 48}, {128, 96}},   // small pictures are enlarged
        {{500, 10}, {400, 8}},   // the shorter side stays at 8
    };
    for (const auto& c : cases) {
        QImage thumb(c.in, QImage::Format_ARGB32);
        thumb.fill(qRgba(10, 200, 30, 0));
        const QImage picture = thumbnailCalculator::featurePicture(thumb);
        EXPECT_EQ(picture.size(), c.out) << c.in.width() << "x" << c.in.height();
        // The vector ignores alpha: a transparent pixel keeps the colour it carries.
        EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(10, 200, 30));
    }
    EXPECT_TRUE(thumbnailCalculator::featurePicture(QImage()).isNull());
}

// One photograph saved the ways users meet it: a camera file whose thumbnail comes
// from its 160x120 EXIF preview, the same picture resaved without EXIF (decoded at
// 1/8 to 256x192) and a copy at half size (1/8 of 1024x768: 128x96). Each is loaded by
// a folder load with the real decoding chain. Measured on this fixture (squared
// distances): preview to resaved 0.023, preview to half 0.024, resaved to half 0.0005;
// with the vector taken from each thumbnail at its own size they were 0.105, 0.051
// and 0.047. The bound lies between the two; the preview's distance is its own JPEG
// ringing, not the size. The other scene lies at 4.3.
TEST(featurePicture, onePhotographGetsOneVectorWhateverItsFile)
{
    constexpr float m_SameBound = 0.035f;
    constexpr float m_OtherBound = 1.0f;
    const QImage photo = scene(2048, 1536, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    exifFixture::layout layout;
    const exifFixture::bytes preview = jpegBytes(photo.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 90);
    exifFixture::bytes body = jpegBytes(photo, 90);
    writeFile(dir.filePath("camera.jpg"),
              exifFixture::jpegWithExif(layout, preview, exifFixture::bytes(body.begin() + 2, body.end())));
    writeFile(dir.filePath("resaved.jpg"), body);
    writeFile(dir.filePath("half.jpg"), jpegBytes(photo.scaled(1024, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 90));
    writeFile(dir.filePath("other.jpg"), jpegBytes(scene(2048, 1536, 1), 90));

    const std::map<QString, std::pair<thumbnailLoader::source, QSize>> expected = {
        {"camera.jpg", {thumbnailLoader::Exif, {160, 120}}},
        {"resaved.jpg", {thumbnailLoader::Jpeg, {256, 192}}},
        {"half.jpg", {thumbnailLoader::Jpeg, {128, 96}}},
        {"other.jpg", {thumbnailLoader::Jpeg, {256, 192}}},
    };
    std::map<QString, lumetra::refPtr<thumbnail>> records;
    folderLoader loader(nullptr);
    loader.loadFolder(dir.path(), QDir(dir.path()).entryInfoList(QDir::Files),
                      [&records](const lumetra::refPtr<thumbnail>& r) { records[r->m_FileInfo.fileName()] = r; });
    ASSERT_EQ(records.size(), expected.size());
    for (const auto& [name, how] : expected) {
        SCOPED_TRACE(qPrintable(name));
        // The three files really reach the vector through different sources and sizes,
        // and the shown thumbnail keeps the size its source gave.
        QImage picture;
        EXPECT_EQ(thumbnailLoader::load(dir.filePath(name), 128, picture), how.first);
        EXPECT_EQ(records[name]->thumbSize(), how.second);
        ASSERT_TRUE(records[name]->featureDataValid());
    }

    const thumbnail& camera = *records["camera.jpg"];
    const thumbnail& resaved = *records["resaved.jpg"];
    const thumbnail& half = *records["half.jpg"];
    EXPECT_LT(squaredDistance(camera, resaved), m_SameBound);
    EXPECT_LT(squaredDistance(camera, half), m_SameBound);
    EXPECT_LT(squaredDistance(resaved, half), m_SameBound);
    for (const thumbnail* same : {&camera, &resaved, &half})
        EXPECT_GT(squaredDistance(*same, *records["other.jpg"]), m_OtherBound);
}
