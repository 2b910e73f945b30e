#include "folders/folderloader.h"
#include "folders/tavelindirs.h"

#include "common/cornerfixture.h"
#include "common/dngfixture.h"
#include "common/exiffixture.h"
#include "common/heiffixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <map>

namespace {

std::vector<unsigned char> encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format, 90));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

void writeFile(const QString& path, const std::vector<unsigned char>& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// A JPEG that stores the picture turned by `degrees` clockwise and records the EXIF
// orientation that turns it back; with a preview when asked.
std::vector<unsigned char> turnedJpeg(const QImage& picture, int degrees, unsigned int orientation, bool preview)
{
    const QImage stored = picture.transformed(QTransform().rotate(degrees));
    exifFixture::layout l;
    l.first = {{0x112, 3, 1, orientation}};
    l.noSecondDirectory = !preview;
    const std::vector<unsigned char> main = encoded(stored, "JPG");
    const std::vector<unsigned char> small =
        preview ? encoded(stored.scaled(stored.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPG")
                : std::vector<unsigned char>();
    return exifFixture::jpegWithExif(l, small, std::vector<unsigned char>(main.begin() + 2, main.end()));
}

} // namespace

// What phones and cameras leave in a folder: JPEGs turned in EXIF (with and without a
// preview), WebP, HEIC, AVIF and a DNG turned by its orientation tag. The folder scan
// finds them all, and the load gives every one an upright picture and a vector.
TEST(phoneFolder, everyFileIsFoundAndUpright)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage photo = cornerFixture::picture(640, 480); // upright
    writeFile(dir.filePath("IMG_0001.JPG"), turnedJpeg(photo, -90, 6, false));
    writeFile(dir.filePath("IMG_0002.jpeg"), turnedJpeg(photo, 90, 8, true));
    writeFile(dir.filePath("download.webp"), encoded(photo, "WEBP"));
    ASSERT_TRUE(heifFixture::write(dir.filePath("IMG_0003.HEIC"), photo));
    ASSERT_TRUE(heifFixture::write(dir.filePath("IMG_0004.avif"), photo, true));
    dngFixture::layout dng;
    dng.preview = encoded(photo.transformed(QTransform().rotate(180)), "JPG");
    dng.previewWidth = 640;
    dng.previewHeight = 480;
    dng.orientation = 3;
    writeFile(dir.filePath("DSC_0005.dng"), dngFixture::dng(dng));

    tavelinDirs dirs;
    ASSERT_TRUE(dirs.addDir(dir.path(), false, true));
    ASSERT_EQ(dirs.numFiles(), 6u);
    std::map<QString, lumetra::refPtr<thumbnail>> records;
    folderLoader loader(nullptr);
    const folderLoadResult result = loader.loadFolder(dirs.m_mapDirs.firstKey(), dirs.m_mapDirs.first(),
        [&records](const lumetra::refPtr<thumbnail>& r) { records[r->m_FileInfo.fileName()] = r; });
    EXPECT_EQ(result.failed, 0u);
    ASSERT_EQ(records.size(), 6u);
    for (const auto& [name, record] : records) {
        SCOPED_TRACE(qPrintable(name));
        const QImage thumb = record->decodeLarge();
        EXPECT_EQ(record->m_uFlags & thumbnail::m_NotLoadedFlag, 0u);
        EXPECT_TRUE(record->featureDataValid());
        EXPECT_GT(thumb.width(), thumb.height());
        const QRgb topLeft = thumb.pixel(thumb.width() / 10, thumb.height() / 10);
        const QRgb topRight = thumb.pixel(thumb.width() * 9 / 10, thumb.height() / 10);
        EXPECT_TRUE(cornerFixture::reddish(topLeft)) << std::hex << topLeft;
        EXPECT_TRUE(cornerFixture::greenish(topRight)) << std::hex << topRight;
    }
}
