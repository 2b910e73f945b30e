#ifndef TAVELIN_TESTS_EXIVFIXTURE_H
#define TAVELIN_TESTS_EXIVFIXTURE_H

// Writes and reads metadata of test files through Exiv2 itself, so that the pictures
// can be made in code (QImage::save) and then given any EXIF or XMP tag, and so that
// what the application writes is checked by another reader than its own.
// Values are given as Exiv2 parses them: "1/250" for a rational, "48/1 51/1 30/1" for
// three of them, "2024:05:17 14:03:00" for an EXIF date.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace exivFixture {

using tags = std::vector<std::pair<std::string, std::string>>;

inline void fill(Exiv2::ExifData& exif, Exiv2::XmpData& xmp, const tags& values)
{
    for (const auto& [key, value] : values) {
        if (key.rfind("Xmp.", 0) == 0)
            xmp[key] = value;
        else
            exif[key] = value;
    }
}

// Adds values (EXIF and XMP keys) to the file's metadata; false when Exiv2 refuses.
inline bool write(const QString& path, const tags& values)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
        image->readMetadata();
        fill(image->exifData(), image->xmpData(), values);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The EXIF values alone, as the bytes of a TIFF structure (what HEIF files embed).
inline QByteArray exifBlock(const tags& values)
{
    Exiv2::ExifData exif;
    Exiv2::XmpData unused;
    fill(exif, unused, values);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

// A key's value as Exiv2 reads it back from the file ("" when absent or unreadable).
inline std::string value(const QString& path, const std::string& key)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
        image->readMetadata();
        if (key.rfind("Xmp.", 0) == 0) {
            const auto it = image->xmpData().findKey(Exiv2::XmpKey(key));
            return it == image->xmpData().end() ? std::string() : it->toString();
        }
        const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
        return it == image->exifData().end() ? std::string() : it->toString();
    } catch (const std::exception&) {
        return std::string();
    }
}

// How many EXIF entries the file holds (a rewrite that drops some shows here).
inline long exifCount(const QString& path)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
        image->readMetadata();
        return long(image->exifData().count());
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace exivFixture

#pragma GCC diagnostic pop

#endif
