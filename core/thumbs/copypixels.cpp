/*
 * Turns an image file into an upright grey plane for the copy check. A call to load first compares
 * the file on disk with its earlier description, while loadSmall goes straight to readGrey. There
 * a name ending in .jpg or .jpeg is tried with libjpeg, and every other file, or a JPEG that gave
 * no plane, goes through Qt's reader and toPlane. An empty plane is the failure sign at each step,
 * and no state is kept between calls.
 */
#include "thumbs/copypixels.h"

#include "imageerror.h"
#include "imageio.h"
#include "thumbs/imagestructurecheck.h"
#include "thumbs/photoorientation.h"
#include "thumbs/thumbnailloader.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace {

// The weights 77, 150 and 29 add up to 256, so the shift by 8 divides by their sum and 128 rounds:
// white gives (255 * 256 + 128) >> 8 = 255 and cannot overflow the byte. A null image gives an
// empty plane.
lumetra::greyPlane toPlane(const QImage& image)
{
    lumetra::greyPlane p;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return p;
    p.w = unsigned(rgb.width());
    p.h = unsigned(rgb.height());
    p.v.resize(std::size_t(p.w) * p.h);
    for (unsigned int y = 0; y < p.h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(y)));
        for (unsigned int x = 0; x < p.w; ++x)
            p.v[std::size_t(y) * p.w + x] =
                std::uint8_t((77u * unsigned(qRed(row[x])) + 150u * unsigned(qGreen(row[x])) + 29u * unsigned(qBlue(row[x])) + 128u) >> 8);
    }
    return p;
}

// Reads the file scaled by the largest power of two (up to 8) that brings its longer
// side within maxSide; the JPEG reader does that scaling in the DCT.
QImage readScaled(const QString& path, unsigned int maxSide)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !imageStructureCheck::problem(&file).isEmpty())
        return {};
    file.seek(0);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The memory limit below needs the size before decoding, so a file whose reader cannot tell it
    // is refused.
    if (!stored.isValid() || stored.isEmpty())
        return {};
    // For 10000x6000 and maxSide 4200, the longer side goes 10000, 5000, 2500, so d ends at 4 and
    // the picture is read at 2500x1500.
    int d = 1;
    while (d < 8 && unsigned(std::max(stored.width(), stored.height()) / d) > maxSide)
        d *= 2;
    const QSize scaled((stored.width() + d - 1) / d, (stored.height() + d - 1) / d);
    if (std::uint64_t(scaled.width()) * std::uint64_t(scaled.height()) * 4 > thumbnailLoader::m_uMaxReadBytes)
        return {};
    // Qt scales before it applies the EXIF turn, so this size is in the stored orientation, as
    // reader.size() is.
    reader.setScaledSize(scaled);
    QImage picture = reader.read();
    // Still too long when an eighth is not small enough, or by one pixel from rounding up: 8401 /
    // 2 passes the loop as 4200 but is read as 4201.
    if (!picture.isNull() && unsigned(std::max(picture.width(), picture.height())) > maxSide)
        picture = picture.scaled(picture.size().scaled(int(maxSide), int(maxSide), Qt::KeepAspectRatio),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// The copy check's flip or turn (bit 0 mirrors left-right, bit 1 top-bottom, bit 2
// transposes last) that makes a picture stored with EXIF orientation o upright.
unsigned int uprightTransform(int o)
{
    // Orientation 6 needs a quarter turn clockwise: 6 is bits 1 and 2, a top-bottom mirror and
    // then the transpose. Orientation 1 and unknown values leave the picture as it is.
    switch (o) {
    case 2: return 1;
    case 3: return 3;
    case 4: return 2;
    case 5: return 4;
    case 6: return 6;
    case 7: return 7;
    case 8: return 5;
    default: return 0;
    }
}

// A JPEG decoded as luminance only (libjpeg then skips the colour planes) at the DCT
// scale 1/d, d the smallest of 1, 2, 4, 8 that brings the longer side within maxSide;
// upright. Empty when the file is no JPEG libjpeg can read.
lumetra::greyPlane readJpegGrey(const QString& path, unsigned int maxSide)
{
    lumetra::greyPlane p;
    try {
        std::unique_ptr<imageIO::jpegLoader> loader = imageIO::jpegGetLoader(QFile::encodeName(path).constData());
        if (!loader)
            return p;
        jpeg_decompress_struct& d = loader->decompressor();
        unsigned int denom = 1;
        while (denom < 8 && std::max(d.image_width, d.image_height) / denom > maxSide)
            denom *= 2;
        d.out_color_space = JCS_GRAYSCALE;
        d.scale_num = 1;
        d.scale_denom = denom;
        d.do_fancy_upsampling = FALSE;
        // Works out the output size from the scale set above without starting the decoder, so an
        // oversized picture is refused before the plane is allocated.
        jpeg_calc_output_dimensions(&d);
        // Counts four bytes a pixel as readScaled does, though the plane holds one. The single
        // component is what makes a row exactly p.w bytes, which the row pointers below rely on.
        if (std::uint64_t(d.output_width) * d.output_height * 4 > thumbnailLoader::m_uMaxReadBytes ||
            d.output_components != 1)
            return p;
        jpeg_start_decompress(&d);
        p.w = d.output_width;
        p.h = d.output_height;
        p.v.resize(std::size_t(p.w) * p.h);
        // The rows go straight into the plane.
        while (d.output_scanline < d.output_height) {
            JSAMPROW rows[1] = {p.v.data() + std::size_t(d.output_scanline) * p.w};
            if (jpeg_read_scanlines(&d, rows, 1) != 1)
                return lumetra::greyPlane();
        }
        jpeg_finish_decompress(&d);
    } catch (const imageError&) {
        // Rows decoded before the error are discarded; the empty plane sends readGrey on to Qt's
        // reader.
        return lumetra::greyPlane();
    }
    // libjpeg ignores the EXIF orientation, so it is applied here; in readScaled setAutoTransform
    // does it.
    const unsigned int t = uprightTransform(photoOrientation::orientationOf(path));
    if (t != 0)
        return lumetra::copyVerifier::transformed(p, t);
    return p;
}

lumetra::greyPlane readGrey(const QString& path, unsigned int maxSide)
{
    // The name only picks the first attempt. A PNG named .jpg fails in libjpeg and is then
    // recognised by its content in readScaled.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) {
        lumetra::greyPlane p = readJpegGrey(path, maxSide);
        if (!p.empty())
            return p;
    }
    const QImage picture = readScaled(path, maxSide);
    return picture.isNull() ? lumetra::greyPlane() : toPlane(picture);
}

} // namespace

lumetra::greyPlane copyPixels::load(const QFileInfo& described, QString* problem)
{
    QFileInfo now(described.absoluteFilePath());
    now.refresh();
    // Writes problem only on failure, so on success the caller's string keeps its old text.
    auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return lumetra::greyPlane();
    };
    if (!now.isFile())
        return fail(QStringLiteral("the file is gone"));
    // Either difference is enough: an edit that keeps the byte count still shows in the
    // modification time.
    if (now.size() != described.size() || now.lastModified() != described.lastModified())
        return fail(QStringLiteral("the file changed since it was read"));
    lumetra::greyPlane p = readGrey(now.absoluteFilePath(), m_uWorkingSide);
    if (p.empty())
        return fail(QStringLiteral("the file cannot be read"));
    return p;
}

// Has no earlier description to compare with and gives no reason for a failure; the caller sees
// only the empty plane.
lumetra::greyPlane copyPixels::loadSmall(const QString& path, unsigned int maxSide)
{
    return readGrey(path, maxSide);
}
