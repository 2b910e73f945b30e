/*
 * Turns an image file into a thumbnail picture by trying sources in an order chosen from the file
 * name's ending. For JPEG names load() tries the embedded preview, then a reduced libjpeg decode,
 * and turns the result upright; HEIF and raw names go to their own loaders, and Qt's reader takes
 * the other names and the JPEG and HEIF files that failed before. The size helpers work out target
 * dimensions, and fitsBudget() bounds the memory of a decode before it starts. Failures come back
 * as false, Failed or a null image, and the one piece of shared state is Qt's allocation limit.
 */
#include "thumbs/thumbnailloader.h"

#include "src/alphaoperators.h"
#include "src/exifthumbnailextractor.h"
#include "src/imageio.h"
#include "thumbs/heifloader.h"
#include "thumbs/rawloader.h"

#include <QFile>
#include <QFileInfo>
#include <QTransform>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

using image8 = imagev2<unsigned char>;

bool hasJpegName(const QString& path)
{
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

bool hasSuffixOf(const QString& path, const QStringList& suffixes)
{
    // The suffix is the text after the last dot, without the dot, so the lists hold bare endings:
    // "a.b.CR2" is looked up as "CR2".
    const QString suffix = QFileInfo(path).suffix();
    return suffixes.contains(suffix, Qt::CaseInsensitive);
}

// Paths reach libjpeg as 8-bit text; a path that does not survive the conversion
// fails to open and falls through to Qt.
QByteArray localPath(const QString& path)
{
    return QFile::encodeName(path);
}

// The limit is reached exactly at 8192x8192, which needs 268435456 bytes. The 64-bit parameters
// matter: with sides up to the largest int the product still cannot overflow, as it would in 32
// bits.
bool fitsBudget(std::uint64_t width, std::uint64_t height)
{
    return width * height * 4 <= thumbnailLoader::m_uMaxReadBytes;
}

// Steps 3.2 to 3.6 of the scaled decode, on a loader whose header has been read.
bool decodeScaled(std::unique_ptr<imageIO::jpegLoader> loader, unsigned int size, QImage& out)
{
    if (std::max(loader->imageWidth(), loader->imageHeight()) <= size)
        return false; // small JPEGs go to Qt, which can enlarge them
    loader->setThumbnailDecoding();
    if (!loader->scaleBelow(size, 8))
        return false;
    const unsigned int w = loader->outputWidth(), h = loader->outputHeight();
    if (!fitsBudget(w, h))
        return false;
    // The raster works directly on this buffer, so the rows have to follow each other without
    // padding, at w * 4 bytes each.
    QImage picture(int(w), int(h), QImage::Format_RGB32);
    if (picture.isNull() || picture.bytesPerLine() != qsizetype(w) * 4)
        return false;
    // Format_RGB32 is blue, green, red, 0xFF in memory on little-endian machines: the
    // fourth byte is made opaque, then libjpeg fills the three colour bytes.
    image8 raster;
    raster.create(w, h, 4, 0, 0, 0, true, picture.bits());
    const unsigned char opaque[] = {255};
    raster.setPreChannels(3);
    raster.fill(opaque);
    // Moving the reserved channels from the three in front to the one behind opens bytes 0 to 2 to
    // the decoder and shields the fourth byte just filled. Without the reset to 0 the colour bytes
    // would stay reserved too.
    raster.setPreChannels(0);
    raster.setPostChannels(1);
    raster.setColorSpace(image8::BGR);
    imageIO::jpegLoad(std::move(loader), &raster);
    raster.destroy();
    // Assigned only after the decode has finished: an imageError thrown on the way leaves the
    // caller's image as it was, and the next source can still fill it.
    out = picture;
    return true;
}

void limitReaderAllocations()
{
    static std::once_flag once;
    // Qt takes the limit in mebibytes, and the shift by 20 turns the byte count into 256. The
    // once-flag lets several pool threads arrive here together while the process-wide value is set
    // a single time.
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(thumbnailLoader::m_uMaxReadBytes >> 20)); });
}

} // namespace

bool thumbnailLoader::loadJpeg(const unsigned char* data, std::size_t length, unsigned int size, QImage& out)
{
    try {
        return decodeScaled(imageIO::jpegGetLoader(data, length), size, out);
    } catch (const imageError&) {
        return false;
    }
}

bool thumbnailLoader::loadJpeg(const QString& path, unsigned int size, QImage& out)
{
    try {
        // The temporary path bytes live until the end of the full expression, so the pointer stays
        // valid through the whole decode and not just while the loader is made.
        return decodeScaled(imageIO::jpegGetLoader(localPath(path).constData()), size, out);
    } catch (const imageError&) {
        return false;
    }
}

bool thumbnailLoader::loadExif(const QString& path, unsigned int size, QImage& out)
{
    const std::unique_ptr<exifThumbnail> preview =
        exifThumbnailExtractor::extractExifThumbnail(localPath(path).constData());
    if (!preview)
        return false;
    // The preview passes the same size test as a full JPEG: one of 160x120 serves for size 128,
    // but for size 256 it is refused and load() goes on to the file itself.
    return loadJpeg(preview->data.get(), preview->length, size, out);
}

// Small images grow, so 64x32 at size 128 gives 128x64. A thin one exceeds the box: 4000x20
// becomes 128x0.64, and raising the height to 8 makes it 1600x8. An empty input or a side too
// large for an int gives an invalid size.
QSize thumbnailLoader::fittedReadSize(const QSize& imageSize, unsigned int size)
{
    if (!imageSize.isValid() || imageSize.isEmpty())
        return QSize();
    const double s = size;
    const double factor = std::min(s / imageSize.width(), s / imageSize.height());
    double w = imageSize.width() * factor;
    double h = imageSize.height() * factor;
    if (w == 0)
        w = std::numeric_limits<double>::min();
    if (h == 0)
        h = std::numeric_limits<double>::min();
    if (w < 8) {
        h = 8 / w * h;
        w = 8;
    } else if (h < 8) {
        w = 8 / h * w;
        h = 8;
    }
    // Extreme aspect ratios would ask for sides beyond any raster.
    if (!(w < std::numeric_limits<int>::max() && h < std::numeric_limits<int>::max()))
        return QSize();
    return QSize(int(std::lround(w)), int(std::lround(h)));
}

QSize thumbnailLoader::jpegScaledSize(const QSize& imageSize, unsigned int size)
{
    if (!imageSize.isValid() || imageSize.isEmpty())
        return QSize();
    const unsigned int longer = unsigned(std::max(imageSize.width(), imageSize.height()));
    const unsigned int shorter = unsigned(std::min(imageSize.width(), imageSize.height()));
    if (longer <= size)
        return fittedReadSize(imageSize, size);
    // The divisor is the largest of 1, 2, 4 and 8 that keeps the longer side at or above size:
    // 4000x3000 at 128 has a ratio of 31.25, takes 8 and gives 500x375.
    const double r = double(longer) / size;
    unsigned int d = r >= 8 ? 8 : r >= 4 ? 4 : r >= 2 ? 2 : 1;
    // The shorter side must keep 8 pixels, which can force a finer scale: 1000x50 at size 100
    // starts with 8, but 50 / 8 is 6.25, so 4 is used and the result is 250x13.
    while (d > 1 && shorter / double(d) < 8)
        d /= 2;
    if (shorter < 8)
        return fittedReadSize(imageSize, size);
    // libjpeg rounds every side up at a reduced scale.
    return QSize(int((unsigned(imageSize.width()) + d - 1) / d), int((unsigned(imageSize.height()) + d - 1) / d));
}

QImage thumbnailLoader::upright(const QImage& stored, unsigned int orientation)
{
    // Orientation n says where the stored first row and column belong: 2 mirrored,
    // 3 turned half round, 4 upside-down mirror, 5 transposed, 6 turned a quarter
    // clockwise to be upright, 7 transverse, 8 a quarter anticlockwise.
    switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    // The order matters: a clockwise quarter turn followed by the mirroring moves the stored pixel
    // (x, y) to (y, x), the transpose. Mirroring first would give the transverse of case 7.
    case 5: return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return stored.transformed(QTransform().rotate(90));
    case 7: return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

const QStringList& thumbnailLoader::heifSuffixes()
{
    // Built on the first call, with initialisation guarded by the language when threads race, and
    // kept until the program ends, so callers may hold the reference.
    static const QStringList suffixes = {"heic", "heif", "avif"};
    return suffixes;
}

const QStringList& thumbnailLoader::rawSuffixes()
{
    static const QStringList suffixes = {"cr2", "cr3", "nef", "nrw", "arw", "srf", "sr2", "dng", "orf",
                                         "rw2", "raf", "pef", "srw", "3fr", "erf", "kdc", "mrw", "x3f"};
    return suffixes;
}

bool thumbnailLoader::hasHeifName(const QString& path)
{
    return hasSuffixOf(path, heifSuffixes());
}

bool thumbnailLoader::hasRawName(const QString& path)
{
    return hasSuffixOf(path, rawSuffixes());
}

bool thumbnailLoader::loadReader(const QString& path, unsigned int size, QImage& out)
{
    limitReaderAllocations();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The scaled size applies to the image as stored; the transformation follows it.
    reader.setAutoTransform(true);
    // The size is asked for before any pixels are decoded. A format that cannot tell it yields an
    // invalid size and is refused here. The box is square, so a quarter turn applied after scaling
    // still fits.
    const QSize scaled = fittedReadSize(reader.size(), size);
    if (!scaled.isValid() || !fitsBudget(std::uint64_t(scaled.width()), std::uint64_t(scaled.height())))
        return false;
    reader.setScaledSize(scaled);
    QImage picture = reader.read();
    if (picture.isNull())
        return false;
    // The target keeps an alpha channel, so transparency in a palette image, for example, survives
    // for overCheckerBoard().
    if (picture.depth() != 32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        return false;
    out = picture;
    return true;
}

bool thumbnailLoader::loadHeif(const QString& path, unsigned int size, QImage& out)
{
    return heifLoader::load(path, size, out);
}

bool thumbnailLoader::loadRaw(const QString& path, unsigned int size, QImage& out)
{
    return rawLoader::load(path, size, out);
}

thumbnailLoader::source thumbnailLoader::load(const QString& path, unsigned int size, QImage& out)
{
    if (hasJpegName(path)) {
        source found = Failed;
        if (loadExif(path, size, out))
            found = Exif;
        else if (loadJpeg(path, size, out))
            found = Jpeg;
        if (found != Failed) {
            // Both JPEG steps deliver the pixels as stored, and the preview is turned by the
            // orientation read from the file around it. Results of loadReader() must not pass
            // through here, since the reader has already applied the transformation.
            out = upright(out, exifThumbnailExtractor::orientation(localPath(path).constData()));
            return found;
        }
    } else if (hasHeifName(path)) {
        if (loadHeif(path, size, out))
            return Heif;
    } else if (hasRawName(path)) {
        // Qt's TIFF reader would take a DNG's sensor data for a picture.
        return loadRaw(path, size, out) ? Raw : Failed;
    }
    return loadReader(path, size, out) ? Reader : Failed;
}

QImage thumbnailLoader::loadFull(const QString& path)
{
    QImage picture;
    // A raw file that fails ends here with a null image, while a HEIF file that fails goes on to
    // Qt's reader, the same split as in load().
    if (hasRawName(path))
        return rawLoader::load(path, 0, picture) ? picture : QImage();
    if (hasHeifName(path) && heifLoader::load(path, 0, picture))
        return picture;
    limitReaderAllocations();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Unlike loadReader(), an unknown size does not stop the read; the allocation limit set above
    // is then what bounds it.
    if (stored.isValid() && !fitsBudget(std::uint64_t(stored.width()), std::uint64_t(stored.height())))
        return QImage();
    return reader.read();
}

bool thumbnailLoader::overCheckerBoard(QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return false;
    // The channel order has to match the bytes in memory: the ARGB32 formats are stored blue first
    // on little-endian machines, the RGBA8888 formats red first. Other formats with alpha are
    // converted to ARGB32, so the starting value fits them as well.
    image8::colorSpace space = image8::BGRA;
    switch (picture.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        space = image8::RGBA;
        break;
    default:
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        if (picture.isNull())
            return false;
        break;
    }
    if (picture.bytesPerLine() != qsizetype(picture.width()) * 4)
        return false;
    try {
        image8 raster;
        // The non-const bits() detaches the image first, so other QImage copies that shared these
        // pixels keep their transparency while the raster edits this one in place.
        raster.create(unsigned(picture.width()), unsigned(picture.height()), 4, 0, 0, 0, true, picture.bits());
        raster.setColorSpace(space);
        simpleOverCheckerBoard<unsigned char>().run(raster);
        raster.destroy();
    } catch (const imageError&) {
        return false;
    }
    return true;
}

const char* thumbnailLoader::sourceName(source s)
{
    switch (s) {
    case Exif: return "exif";
    case Jpeg: return "jpeg";
    case Reader: return "reader";
    case Heif: return "heif";
    case Raw: return "raw";
    default: return "failed";
    }
}
