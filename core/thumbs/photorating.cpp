#include "thumbs/photorating.h"

#include "thumbs/metadataeditor.h"
#include "thumbs/photometadata.h"

#include <QFile>
#include <QFileInfo>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

const char* const ratingKey = "Xmp.xmp.Rating";

// The rating of an XMP block: found (true) with a valid value, or not there.
bool ratingOf(const Exiv2::XmpData& xmp, int& out)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(ratingKey));
    if (it == xmp.end())
        return false;
    // Some programs write "3.0"; a value out of range counts as none.
    bool ok = false;
    const double v = QString::fromStdString(it->toString()).trimmed().toDouble(&ok);
    if (!ok || v < photoRating::m_Rejected || v > photoRating::m_MaxStars)
        return false;
    out = int(v);
    return true;
}

// Reads the sidecar's XMP; false with the reason when it cannot be read or is no XMP.
bool readSidecar(const QString& path, Exiv2::XmpData& xmp, QString& error)
{
    QFile file(path);
    if (file.size() > photoRating::m_MaxSidecarBytes) {
        error = QStringLiteral("the sidecar %1 is too large").arg(QFileInfo(path).fileName());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the sidecar %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return false;
    }
    const QByteArray bytes = file.read(photoRating::m_MaxSidecarBytes + 1);
    const QByteArray trimmed = bytes.trimmed();
    // The XMP parser takes an empty packet for an empty block; an empty sidecar is no XML.
    bool parsed = !trimmed.isEmpty() && trimmed.startsWith('<') && bytes.size() <= photoRating::m_MaxSidecarBytes;
    if (parsed) {
        try {
            parsed = Exiv2::XmpParser::decode(xmp, bytes.toStdString()) == 0;
        } catch (const std::exception&) {
            parsed = false;
        }
    }
    if (!parsed)
        error = QStringLiteral("the sidecar %1 is not XMP (XML) and is left as it is").arg(QFileInfo(path).fileName());
    return parsed;
}

QString writeSidecar(const QString& path, int rating)
{
    Exiv2::XmpData xmp;
    QString error;
    if (QFileInfo::exists(path) && !readSidecar(path, xmp, error))
        return error;
    std::string packet;
    try {
        xmp[ratingKey] = std::to_string(rating);
        if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat) != 0)
            return QStringLiteral("cannot write the rating as XMP");
    } catch (const std::exception& e) {
        return QStringLiteral("cannot write the rating as XMP: %1").arg(QString::fromUtf8(e.what()).left(200));
    }
    const QByteArray bytes = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + QByteArray::fromStdString(packet);
    if (QFileInfo::exists(path)) {
        const QString refused = metadataEditor::refusal(path);
        if (!refused.isEmpty())
            return QStringLiteral("the sidecar %1: %2").arg(QFileInfo(path).fileName(), refused);
    }
    return metadataEditor::replaceFile(path, bytes);
}

} // namespace

QString photoRating::sidecarPath(const QString& path)
{
    return path + QStringLiteral(".xmp");
}

bool photoRating::writesIntoFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe");
}

photoRating::reading photoRating::read(const QString& path)
{
    photoMetadataReader::initialiseExiv2();
    reading r;
    const QString sidecar = sidecarPath(path);
    if (QFileInfo::exists(sidecar)) {
        Exiv2::XmpData xmp;
        if (!readSidecar(sidecar, xmp, r.error))
            return r;
        r.ok = true;
        if (ratingOf(xmp, r.rating)) {
            r.from = origin::Sidecar;
            return r;
        }
    }
    if (!QFileInfo(path).isFile()) {
        r.ok = false;
        r.error = QStringLiteral("the file is gone");
        return r;
    }
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString(), false);
        if (image.get()) {
            image->readMetadata();
            if (ratingOf(image->xmpData(), r.rating))
                r.from = origin::File;
        }
    } catch (const std::exception&) {
        // A file whose metadata cannot be read has no rating of its own.
    }
    r.ok = true;
    return r;
}

QString photoRating::write(const QString& path, int rating)
{
    if (rating < m_Rejected || rating > m_MaxStars)
        return QStringLiteral("a rating is %1 to %2").arg(m_Rejected).arg(m_MaxStars);
    const QString refused = metadataEditor::refusal(path);
    // A sidecar may be written beside a read-only picture; a missing one may not.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("the file is gone");
    const QString sidecar = sidecarPath(path);
    const bool hasSidecar = QFileInfo::exists(sidecar);
    if (writesIntoFile(path)) {
        if (!refused.isEmpty() && !hasSidecar)
            return refused;
        if (hasSidecar) {
            // The sidecar is read first: it must take the rating, the file follows when it can.
            const QString failed = writeSidecar(sidecar, rating);
            if (!failed.isEmpty() || !refused.isEmpty())
                return failed;
        }
        return metadataEditor::edit(path, [rating](Exiv2::Image& image) {
            image.xmpData()[ratingKey] = std::to_string(rating);
        });
    }
    return writeSidecar(sidecar, rating);
}

#pragma GCC diagnostic pop
