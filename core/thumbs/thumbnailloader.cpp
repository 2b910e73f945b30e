#include "thumbs/thumbnailloader.h"

#include "base/defaults.h"
#include "alphaoperators.h"
#include "exifthumbnailextractor.h"
#include "imageio.h"
#include "thumbs/heifloader.h"
#include "thumbs/imagestructurecheck.h"
#include "thumbs/rawloader.h"
#include "thumbs/thumbnailcalculator.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTransform>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using image8 = imagev2<unsigned char>;

bool hasJpegName(const QString& path)
{
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

bool hasSuffixOf(const QString& path, const QStringList& suffixes)
{
    return suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

// Paths reach libjpeg as 8-bit text; a path that does not survive the conversion
// fails to open and falls through to Qt.
QByteArray localPath(const QString& path)
{
    return QFile::encodeName(path);
}

bool fitsBudget(std::uint64_t width, std::uint64_t height)
{
    return width * height * 4 <= thumbnailLoader::m_uMaxReadBytes;
}

// The scaled decode of a loader whose header has been read: at least `size` pixels on
// the longer side and 8 on the shorter, at most m_uMaxSide on the longer.
bool decodeScaled(std::unique_ptr<imageIO::jpegLoader> loader, unsigned int size, QImage& out)
{
    if (std::max(loader->imageWidth(), loader->imageHeight()) <= size)
        return false; // small JPEGs go to Qt, which can enlarge them
    loader->setThumbnailDecoding();
    if (!loader->scaleBelow(size, thumbnailLoader::m_uMinSide))
        return false;
    const unsigned int w = loader->outputWidth(), h = loader->outputHeight();
    const QSize limited = thumbnailLoader::limitedSize(QSize(int(w), int(h)));
    if (limited != QSize(int(w), int(h))) {
        QImage picture = thumbnailLoader::decodeShrunk(loader->decompressor(), limited);
        if (picture.isNull())
            return false;
        out = picture;
        return true;
    }
    if (!fitsBudget(w, h))
        return false;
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
    raster.setPreChannels(0);
    raster.setPostChannels(1);
    raster.setColorSpace(image8::BGR);
    imageIO::jpegLoad(std::move(loader), &raster);
    raster.destroy();
    out = picture;
    return true;
}

// The loader of a JPEG file with its header read, or null.
std::unique_ptr<imageIO::jpegLoader> openJpeg(const QString& path)
{
    try {
        return imageIO::jpegGetLoader(localPath(path).constData());
    } catch (const imageError&) {
        return nullptr;
    }
}

// The EXIF preview of the file at thumbnail size. A preview larger than the main
// image (mainSize, when known) is no preview but a trap: it is not taken.
bool loadPreview(const QString& path, unsigned int size, const QSize& mainSize, QImage& out)
{
    const std::unique_ptr<exifThumbnail> preview =
        exifThumbnailExtractor::extractExifThumbnail(localPath(path).constData());
    if (!preview)
        return false;
    try {
        auto loader = imageIO::jpegGetLoader(preview->data.get(), preview->length);
        if (mainSize.isValid() &&
            (loader->imageWidth() > unsigned(mainSize.width()) || loader->imageHeight() > unsigned(mainSize.height())))
            return false;
        return decodeScaled(std::move(loader), size, out);
    } catch (const imageError&) {
        return false;
    }
}

QSize headerSize(const imageIO::jpegLoader* loader)
{
    return loader ? QSize(int(loader->imageWidth()), int(loader->imageHeight())) : QSize();
}

void limitReaderAllocations()
{
    static std::once_flag once;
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
        return decodeScaled(imageIO::jpegGetLoader(localPath(path).constData()), size, out);
    } catch (const imageError&) {
        return false;
    }
}

QSize thumbnailLoader::fittedReadSize(const QSize& imageSize, unsigned int size)
{
    if (!imageSize.isValid() || imageSize.isEmpty())
        return QSize();
    // The fit of the shown thumbnail, except at extreme aspect ratios: where that
    // clamps a side to the largest int, the reader gets no size and fails instead.
    const QSize fitted = thumbnailCalculator::fittedSize(imageSize, size);
    constexpr int largest = std::numeric_limits<int>::max();
    if (fitted.width() == largest || fitted.height() == largest)
        return QSize();
    return fitted;
}

QSize thumbnailLoader::limitedSize(const QSize& size)
{
    const int longer = std::max(size.width(), size.height());
    if (!size.isValid() || longer <= int(m_uMaxSide))
        return size;
    const double factor = double(m_uMaxSide) / longer;
    const auto side = [factor](int s) {
        return std::max(int(m_uMinSide), int(std::lround(s * factor)));
    };
    return size.width() >= size.height() ? QSize(int(m_uMaxSide), side(size.height()))
                                          : QSize(side(size.width()), int(m_uMaxSide));
}

QImage thumbnailLoader::decodeShrunk(jpeg_decompress_struct& d, const QSize& target)
{
    d.out_color_space = JCS_EXT_BGRX; // the byte order of Format_RGB32
    jpeg_calc_output_dimensions(&d);
    const std::size_t w = d.output_width;
    const std::size_t h = d.output_height;
    const std::size_t tw = std::size_t(std::max(0, target.width()));
    const std::size_t th = std::size_t(std::max(0, target.height()));
    if (d.output_components != 4 || tw == 0 || th == 0 || tw > w || th > h)
        return QImage();
    QImage picture(int(tw), int(th), QImage::Format_RGB32);
    if (picture.isNull())
        return QImage();

    // Output column of each input column, and how many input columns each one takes.
    std::vector<std::uint32_t> column(w);
    std::vector<std::uint32_t> columns(tw, 0);
    for (std::size_t x = 0; x < w; ++x) {
        column[x] = std::uint32_t(x * tw / w);
        ++columns[column[x]];
    }
    // Colour sums of the output row being gathered; a cell takes at most a few
    // thousand pixels, so 32 bits hold its sums.
    std::vector<std::uint32_t> sums(tw * 3, 0);
    std::uint32_t rows = 0;
    std::size_t band = 0;
    const auto flush = [&] {
        uchar* out = picture.scanLine(int(band));
        for (std::size_t b = 0; b < tw; ++b, out += 4) {
            const std::uint32_t n = rows * columns[b];
            for (int c = 0; c < 3; ++c)
                out[c] = uchar((sums[b * 3 + c] + n / 2) / n);
            out[3] = 255;
        }
        std::fill(sums.begin(), sums.end(), 0);
        rows = 0;
    };

    std::vector<unsigned char> row(w * 4);
    JSAMPROW rowPointer = row.data();
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        const std::size_t y = d.output_scanline;
        if (jpeg_read_scanlines(&d, &rowPointer, 1) != 1)
            return QImage();
        // Rows map onto bands in order, and with th <= h every band gets one.
        const std::size_t b = y * th / h;
        if (b != band) {
            flush();
            band = b;
        }
        const unsigned char* p = row.data();
        for (std::size_t x = 0; x < w; ++x, p += 4) {
            std::uint32_t* s = &sums[column[x] * 3];
            s[0] += p[0];
            s[1] += p[1];
            s[2] += p[2];
        }
        ++rows;
    }
    flush();
    jpeg_finish_decompress(&d);
    return picture;
}

QSize thumbnailLoader::jpegScaledSize(const QSize& imageSize, unsigned int size)
{
    if (!imageSize.isValid() || imageSize.isEmpty())
        return QSize();
    const unsigned int longer = unsigned(std::max(imageSize.width(), imageSize.height()));
    const unsigned int shorter = unsigned(std::min(imageSize.width(), imageSize.height()));
    if (longer <= size)
        return limitedSize(fittedReadSize(imageSize, size));
    const double r = double(longer) / size;
    unsigned int d = r >= 8 ? 8 : r >= 4 ? 4 : r >= 2 ? 2 : 1;
    while (d > 1 && shorter / double(d) < m_uMinSide)
        d /= 2;
    if (shorter < m_uMinSide)
        return limitedSize(fittedReadSize(imageSize, size));
    // libjpeg rounds every side up at a reduced scale.
    return limitedSize(QSize(int((unsigned(imageSize.width()) + d - 1) / d), int((unsigned(imageSize.height()) + d - 1) / d)));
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
    case 5: return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return stored.transformed(QTransform().rotate(90));
    case 7: return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

const QStringList& thumbnailLoader::heifSuffixes()
{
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
    QFile file(path);
    return loadReader(&file, size, out);
}

bool thumbnailLoader::loadReader(QIODevice* device, unsigned int size, QImage& out)
{
    limitReaderAllocations();
    // The structure check reads the device before the reader does.
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return false;
    if (!imageStructureCheck::problem(device).isEmpty())
        return false;
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    // The scaled size applies to the image as stored; the transformation follows it.
    reader.setAutoTransform(true);
    const QSize scaled = limitedSize(fittedReadSize(reader.size(), size));
    if (!scaled.isValid() || !fitsBudget(std::uint64_t(scaled.width()), std::uint64_t(scaled.height())))
        return false;
    reader.setScaledSize(scaled);
    QImage picture = reader.read();
    if (picture.isNull())
        return false;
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
        // The file's header, read once, gives the size the preview must not exceed
        // and the decoder of the next step.
        std::unique_ptr<imageIO::jpegLoader> main = openJpeg(path);
        source found = Failed;
        if (loadPreview(path, size, headerSize(main.get()), out)) {
            found = Exif;
        } else {
            try {
                if (main && decodeScaled(std::move(main), size, out))
                    found = Jpeg;
            } catch (const imageError&) {
            }
        }
        if (found != Failed) {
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

QString thumbnailLoader::failureReason(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (file.size() == 0)
        return QStringLiteral("the file is empty");
    if (hasRawName(path))
        return QStringLiteral("no embedded preview that can be decoded");
    if (hasHeifName(path))
        return QStringLiteral("libheif cannot decode it");
    limitReaderAllocations();
    const QString structure = imageStructureCheck::problem(&file);
    if (!structure.isEmpty())
        return structure;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return reader.errorString();
    const QSize size = reader.size();
    if (size.isValid() && !fitsBudget(std::uint64_t(size.width()), std::uint64_t(size.height())))
        return QStringLiteral("%1x%2 pixels exceed the decoding limit").arg(size.width()).arg(size.height());
    // The header reads; the data does not (a damaged or cut-off file).
    reader.setScaledSize(limitedSize(fittedReadSize(size, defaults::thumbnailSize)));
    if (reader.read().isNull())
        return reader.errorString();
    return QStringLiteral("its picture cannot be used");
}

thumbnailLoader::source thumbnailLoader::loadData(const QByteArray& data, unsigned int size, QImage& out)
{
    if (loadJpeg(reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()), size, out)) {
        std::istringstream in(std::string(data.constData(), std::size_t(data.size())), std::ios::binary);
        out = upright(out, exifThumbnailExtractor::orientation(in));
        return Jpeg;
    }
    QBuffer buffer;
    buffer.setData(data);
    return loadReader(&buffer, size, out) ? Reader : Failed;
}

QImage thumbnailLoader::loadFull(const QString& path, unsigned int maxSide, QSize* fullSize)
{
    const auto fit = [maxSide](const QSize& size) {
        const int limit = maxSide > 0 ? int(std::min<unsigned int>(maxSide, std::numeric_limits<int>::max())) : 0;
        return limit > 0 && std::max(size.width(), size.height()) > limit ? size.scaled(limit, limit, Qt::KeepAspectRatio)
                                                                          : size;
    };
    QImage picture;
    const bool raw = hasRawName(path);
    if (raw || hasHeifName(path)) {
        const bool read = raw ? rawLoader::load(path, 0, picture) : heifLoader::load(path, 0, picture);
        if (read) {
            if (fullSize)
                *fullSize = picture.size();
            const QSize shown = fit(picture.size());
            return shown == picture.size() ? picture
                                           : picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (raw)
            return QImage();
    }
    limitReaderAllocations();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !imageStructureCheck::problem(&file).isEmpty())
        return QImage();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // The scaled size applies to the stored picture, before it is turned.
        const QSize scaled = fit(stored);
        if (!fitsBudget(std::uint64_t(scaled.width()), std::uint64_t(scaled.height())))
            return QImage();
        if (scaled != stored)
            reader.setScaledSize(scaled);
        if (fullSize)
            *fullSize = reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
    }
    picture = reader.read();
    if (fullSize && !stored.isValid())
        *fullSize = picture.size();
    return picture;
}

bool thumbnailLoader::overCheckerBoard(QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return false;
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
