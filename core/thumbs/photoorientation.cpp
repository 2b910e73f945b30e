/*
 * Turns pictures in two ways: turnLossless changes only the orientation tag of a JPEG, while
 * rewritePixels decodes, turns and encodes the picture again and then carries its metadata over.
 * Both take the turn from one table of matrices, through compose or transformOf, and both leave
 * the writing to metadataEditor, so the file is replaced as a whole or not at all. Their answer is
 * empty on success, else the reason.
 */
#include "thumbs/photoorientation.h"

#include "thumbs/metadataeditor.h"
#include "thumbs/photometadata.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <array>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// The 2x2 matrix (row-major, screen coordinates with y down) that turns a stored
// picture of each orientation 1-8 upright.
using matrix = std::array<int, 4>;
// The index is the orientation, and {a, b, c, d} maps (x, y) to (a x + b y, c x + d y). Entry 6
// sends (1, 0), pointing right, to (0, 1), pointing down. Entries 1 to 8 must stay distinct, since
// compose finds its result by comparing whole matrices.
constexpr std::array<matrix, 9> orientationMatrix = {{
    {1, 0, 0, 1},   // 0: none, as 1
    {1, 0, 0, 1},   // 1: upright
    {-1, 0, 0, 1},  // 2: mirrored left to right
    {-1, 0, 0, -1}, // 3: half turn
    {1, 0, 0, -1},  // 4: mirrored top to bottom
    {0, 1, 1, 0},   // 5: transposed
    {0, -1, 1, 0},  // 6: a quarter turn clockwise
    {0, -1, -1, 0}, // 7: transversed
    {0, 1, -1, 0},  // 8: a quarter turn counter-clockwise
}};

matrix turnMatrix(photoOrientation::turn t)
{
    switch (t) {
    case photoOrientation::turn::Clockwise: return orientationMatrix[6];
    case photoOrientation::turn::CounterClockwise: return orientationMatrix[8];
    case photoOrientation::turn::HalfTurn: return orientationMatrix[3];
    case photoOrientation::turn::MirrorHorizontally: return orientationMatrix[2];
    case photoOrientation::turn::MirrorVertically: return orientationMatrix[4];
    }
    // Reached only by a value outside the enumeration, which then turns nothing.
    return orientationMatrix[1];
}

// Applies b first and a second; swapping them changes the result as soon as a mirroring meets a
// quarter turn.
matrix product(const matrix& a, const matrix& b)
{
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3]};
}

// The same turn for QImage::transformed (whose y axis points down as well).
QTransform transformOf(photoOrientation::turn t)
{
    const matrix m = turnMatrix(t);
    // QTransform maps (x, y) to (m11 x + m21 y, m12 x + m22 y).
    return QTransform(m[0], m[2], m[1], m[3], 0, 0);
}

} // namespace

int photoOrientation::compose(int orientation, turn t)
{
    if (orientation < 0 || orientation > 8)
        orientation = 1;
    // The stored orientation is applied first, then the turn as the viewer sees it. Orientation 6
    // turned clockwise gives {-1, 0, 0, -1}, which is 3; mirrored horizontally it gives {0, 1, 1,
    // 0}, which is 5.
    const matrix wanted = product(turnMatrix(t), orientationMatrix[std::size_t(orientation)]);
    for (int o = 1; o <= 8; ++o)
        if (orientationMatrix[std::size_t(o)] == wanted)
            return o;
    return 1; // unreachable: the eight matrices form a group
}

// Judges by the name alone; turnLossless also checks the type Exiv2 finds in the contents.
bool photoOrientation::isLossless(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe");
}

int photoOrientation::orientationOf(const QString& path)
{
    const photoMetadata m = photoMetadataReader::read(path);
    // 0 stands for a file that cannot be read, 1 for one without the tag.
    if (!m.ok)
        return 0;
    return m.orientation == 0 ? 1 : m.orientation;
}

QString photoOrientation::turnLossless(const QString& path, turn t)
{
    if (!isLossless(path))
        return QStringLiteral("only JPEG files turn without recompressing");
    return metadataEditor::edit(path, [t](Exiv2::Image& image) {
        // The exception is caught in editBytes and becomes the returned reason, before anything is
        // written.
        if (image.mimeType() != "image/jpeg")
            throw std::runtime_error("the file is no JPEG");
        Exiv2::ExifData& exif = image.exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        const int now = it == exif.end() || it->count() == 0 ? 1 : int(it->toLong());
        // The 16-bit type matters: Exiv2 derives the tag's type from it, and EXIF stores the
        // orientation as a short.
        exif["Exif.Image.Orientation"] = std::uint16_t(compose(now, t));
    });
}

QString photoOrientation::rewritePixels(const QString& path, turn t)
{
    const QString refused = metadataEditor::refusal(path);
    if (!refused.isEmpty())
        return refused;
    QImageReader reader(path);
    // The reader applies the stored orientation, so the turn below starts from the picture as it
    // is seen.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format) || format == "heif" ||
        format == "heic" || format == "avif")
        return QStringLiteral("Tavelin cannot write %1 files")
            .arg(format.isEmpty() ? QFileInfo(path).suffix().toUpper() : QString::fromLatin1(format).toUpper());
    const QImage upright = reader.read();
    if (upright.isNull())
        return QStringLiteral("the picture cannot be read: %1").arg(reader.errorString());
    const QImage turned = upright.transformed(transformOf(t));

    QByteArray bytes;
    {
        // The block ends the writer and the buffer before bytes is used again.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(95);
        if (!writer.write(turned))
            return QStringLiteral("cannot encode the picture: %1").arg(writer.errorString());
    }

    // The old file's metadata, upright now, where the format can hold it.
    photoMetadataReader::initialiseExiv2();
    bool carries = false;
    // Declared outside the try block because the lambda below still copies from it.
    std::unique_ptr<Exiv2::Image> old;
    try {
        Exiv2::Image::AutoPtr opened = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
        if (opened.get()) {
            opened->readMetadata();
            carries = !opened->exifData().empty() || !opened->xmpData().empty() || !opened->iptcData().empty();
            old.reset(opened.release());
        }
    } catch (const std::exception&) {
        // The picture is then written without metadata.
        carries = false;
    }
    if (carries) {
        QByteArray withMetadata;
        const QString failed = metadataEditor::editBytes(bytes, withMetadata, [&](Exiv2::Image& image) {
            image.setMetadata(*old);
            Exiv2::ExifData& exif = image.exifData();
            // The pixels are upright now; an old value such as 6 would make viewers turn them a
            // second time.
            if (exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
                exif["Exif.Image.Orientation"] = std::uint16_t(1);
            const auto w = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"));
            const auto h = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension"));
            if (w != exif.end() && h != exif.end()) {
                // A quarter turn swaps the sides: 6000 x 4000 becomes 4000 x 6000.
                exif["Exif.Photo.PixelXDimension"] = std::uint32_t(turned.width());
                exif["Exif.Photo.PixelYDimension"] = std::uint32_t(turned.height());
            }
            // The embedded preview shows the old picture; it would stand beside the new one.
            Exiv2::ExifThumb(exif).erase();
        });
        if (!failed.isEmpty())
            return QStringLiteral("the metadata cannot be carried over (%1); the file is left as it was").arg(failed);
        bytes = withMetadata;
    }
    // Up to here everything happened in memory, so each earlier return leaves the file untouched.
    return metadataEditor::replaceFile(path, bytes);
}

#pragma GCC diagnostic pop
