/*
 * Collects what a photograph records about itself into one plain record and formats such values
 * for display. read and readBytes differ mainly in how they open the image; both go through
 * guarded, which sets up Exiv2 and turns exceptions into failed records, and then readImage. There
 * the pixel size comes first, then EXIF, and XMP last to fill the gaps, so the order decides which
 * source wins. Only the Exiv2 setup and the lock for its XMP toolkit are shared between calls.
 */
#include "thumbs/photometadata.h"

#include "base/logcategories.h"

#include <QFile>
#include <QLocale>

#include <libheif/heif.h>

#include <cmath>
#include <mutex>
#include <vector>
#include <sys/stat.h>

// Exiv2 0.27 hands images out in std::auto_ptr, deprecated since C++11.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// A static inside a function is constructed on first use, and by one thread only, so the mutex
// exists whenever Exiv2 first asks for it.
std::mutex& xmpToolkitMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Exiv2 calls this with true before it uses the XMP toolkit and with false afterwards. The unnamed
// pointer is the user data given at initialisation, null here.
void lockXmpToolkit(void*, bool lock)
{
    if (lock)
        xmpToolkitMutex().lock();
    else
        xmpToolkitMutex().unlock();
}

void logExiv2(int level, const char* text)
{
    qCDebug(lcLoad) << "exiv2" << level << QString::fromUtf8(text).trimmed();
}

// A text as shown: valid UTF-8 (else Latin-1), control characters as blanks, no padding,
// at most m_MaxText characters.
QString cleanText(const std::string& raw)
{
    // A UTF-8 character takes at most four bytes, so 4 * 128 = 512 bytes have room for the longest
    // text kept, and a huge value is never converted whole.
    QByteArray bytes = QByteArray::fromStdString(raw.substr(0, 4 * photoMetadataReader::m_MaxText));
    // Fixed-length fields are often filled up with zero bytes; the text ends at the first one.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to the replacement character, which is the sign to take the bytes as
    // Latin-1 instead.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    // Blanks are collapsed before the cut, so padding does not use up the character limit.
    return text.simplified().left(photoMetadataReader::m_MaxText);
}

// Answers null for a missing key and also for an entry without values, so callers may use value 0
// of what they get. The pointer leads into exif and is good only while that container lives and
// keeps the entry.
const Exiv2::Exifdatum* exifOf(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() || it->count() == 0 ? nullptr : &*it;
}

// The XMP counterpart of exifOf, with the same rule for empty entries and the same lifetime of the
// pointer.
const Exiv2::Xmpdatum* xmpOf(const Exiv2::XmpData& xmp, const char* key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    return it == xmp.end() || it->count() == 0 ? nullptr : &*it;
}

// A rational as a number; NaN for a zero denominator or a value that is not one.
double rationalOf(const Exiv2::Exifdatum& d, long n = 0)
{
    if (n >= long(d.count()))
        return std::nan("");
    const Exiv2::TypeId type = d.typeId();
    if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
        const Exiv2::Rational r = d.toRational(n);
        if (r.second == 0)
            return std::nan("");
        // Unsigned rationals beyond 2^31 come back negative from toRational.
        if (type == Exiv2::unsignedRational)
            return double(std::uint32_t(r.first)) / double(std::uint32_t(r.second));
        return double(r.first) / double(r.second);
    }
    // Other types, such as plain integers, go through float. Infinity becomes NaN too, so a caller
    // needs only isfinite to tell a usable number.
    const double v = double(d.toFloat(n));
    return std::isfinite(v) ? v : std::nan("");
}

// Maps NaN, infinity, zero, negative numbers and anything above maximum to 0, the record's value
// for unknown. The fallbacks in readExif test for exactly that 0.
double positive(double v, double maximum)
{
    return std::isfinite(v) && v > 0 && v <= maximum ? v : 0;
}

// "YYYY:MM:DD HH:MM:SS" (EXIF) or ISO 8601 (XMP).
QDateTime dateOf(const std::string& raw)
{
    const QString text = cleanText(raw);
    // Cutting at 19 characters drops fractions and the time zone: "2024-05-01T10:20:30+02:00" is
    // read as "2024-05-01T10:20:30", the clock time as written. The later attempts need ever less
    // text, down to a bare date, which is given midnight.
    QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(text.left(19), Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(text.left(16), QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
    return t.isValid() ? t : QDateTime();
}

// Degrees, minutes and seconds with their reference ("N", "S", "E", "W").
bool coordinateOf(const Exiv2::ExifData& exif, const char* key, const char* refKey, double limit, double& out)
{
    // out is written only on success. For example 48, 51, 30 with "N" gives 48 + 51/60 + 30/3600 =
    // 48.85833; with "S" the same value comes out negative.
    const Exiv2::Exifdatum* d = exifOf(exif, key);
    const Exiv2::Exifdatum* ref = exifOf(exif, refKey);
    if (!d || !ref || d->count() < 1)
        return false;
    double value = 0;
    double unit = 1;
    for (long i = 0; i < 3 && i < long(d->count()); ++i) {
        const double part = rationalOf(*d, i);
        // Minutes and seconds must be below 60, while the degrees are bounded by limit further
        // down. A NaN from a zero denominator rejects the whole coordinate.
        if (!std::isfinite(part) || part < 0 || (i > 0 && part >= 60))
            return false;
        value += part / unit;
        unit *= 60;
    }
    // Without a known reference letter the sign is unknown, so the coordinate is refused.
    const std::string r = ref->toString();
    if (r.empty())
        return false;
    if (r[0] == 'S' || r[0] == 'W')
        value = -value;
    else if (r[0] != 'N' && r[0] != 'E')
        return false;
    if (std::fabs(value) > limit)
        return false;
    out = value;
    return true;
}

void readExif(const Exiv2::ExifData& exif, photoMetadata& m)
{
    // The moment of exposure is preferred to the time of digitising or of the last change. A date
    // that cannot be parsed does not end the search; if none can, taken stays invalid and readXmp
    // tries its own keys.
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Exif.Image.DateTime"}) {
        if (const Exiv2::Exifdatum* d = exifOf(exif, key)) {
            m.taken = dateOf(d->toString());
            if (m.taken.isValid())
                break;
        }
    }
    if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Image.Make"))
        m.make = cleanText(d->toString());
    if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Image.Model"))
        m.model = cleanText(d->toString());
    if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Photo.LensModel"))
        m.lens = cleanText(d->toString());
    if (m.lens.isEmpty()) {
        // The maker notes name the lens by a number that Exiv2 translates.
        const auto it = Exiv2::lensName(exif);
        if (it != exif.end()) {
            const QString name = cleanText(it->print(&exif));
            // An untranslated number is no name.
            bool number = false;
            name.toLongLong(&number);
            // Exiv2 prints a value it cannot translate in brackets, so "(137)" is dropped like a
            // bare "137".
            if (!number && !name.startsWith(QLatin1Char('(')))
                m.lens = name;
        }
    }

    // Anything longer than a day, 86400 seconds, counts as unknown.
    if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Photo.ExposureTime"))
        m.exposureTime = positive(rationalOf(*d), 3600 * 24);
    if (m.exposureTime == 0) {
        // APEX: t = 2^-v
        if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Photo.ShutterSpeedValue")) {
            // A value of 8 gives 2^-8 = 1/256 s, and -2 gives 4 s. The bound of 30 keeps the power
            // within sensible times.
            const double v = rationalOf(*d);
            if (std::isfinite(v) && std::fabs(v) < 30)
                m.exposureTime = std::exp2(-v);
        }
    }
    if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Photo.FNumber"))
        m.fNumber = positive(rationalOf(*d), 1000);
    if (m.fNumber == 0) {
        // APEX: N = 2^(v/2)
        if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Photo.ApertureValue")) {
            // A value of 6 gives 2^3 = f/8. Zero is valid here, as it means f/1.
            const double v = rationalOf(*d);
            if (std::isfinite(v) && v >= 0 && v < 30)
                m.fNumber = std::exp2(v / 2);
        }
    }
    // Exiv2's helper looks in the maker notes as well as in the standard tags.
    const auto iso = Exiv2::isoSpeed(exif);
    if (iso != exif.end() && iso->count() > 0) {
        const long v = iso->toLong();
        if (v > 0 && v < 10000000)
            m.iso = unsigned(v);
    }
    if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Photo.FocalLength"))
        m.focalLength = positive(rationalOf(*d), 100000);
    if (const Exiv2::Exifdatum* d = exifOf(exif, "Exif.Image.Orientation")) {
        const long v = d->toLong();
        if (v >= 1 && v <= 8)
            m.orientation = int(v);
    }
    // readImage has already stored the size Exiv2 found in the picture itself; the EXIF size
    // counts only without it. Width and height are taken together or not at all.
    if (m.width == 0) {
        const Exiv2::Exifdatum* w = exifOf(exif, "Exif.Photo.PixelXDimension");
        const Exiv2::Exifdatum* h = exifOf(exif, "Exif.Photo.PixelYDimension");
        if (w && h && w->toLong() > 0 && h->toLong() > 0) {
            m.width = unsigned(w->toLong());
            m.height = unsigned(h->toLong());
        }
    }
    // Both coordinates go to locals first, so a good latitude with a broken longitude leaves the
    // record without a position.
    double latitude = 0;
    double longitude = 0;
    if (coordinateOf(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 90, latitude) &&
        coordinateOf(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 180, longitude)) {
        m.hasPosition = true;
        m.latitude = latitude;
        m.longitude = longitude;
    }
}

// What only XMP holds (pictures edited by programs that write no EXIF).
void readXmp(const Exiv2::XmpData& xmp, photoMetadata& m)
{
    // Fields that EXIF filled stay as they are; the rating is the exception, as readExif never
    // sets it.
    if (!m.taken.isValid()) {
        for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
            if (const Exiv2::Xmpdatum* d = xmpOf(xmp, key)) {
                m.taken = dateOf(d->toString());
                if (m.taken.isValid())
                    break;
            }
        }
    }
    if (m.make.isEmpty())
        if (const Exiv2::Xmpdatum* d = xmpOf(xmp, "Xmp.tiff.Make"))
            m.make = cleanText(d->toString());
    if (m.model.isEmpty())
        if (const Exiv2::Xmpdatum* d = xmpOf(xmp, "Xmp.tiff.Model"))
            m.model = cleanText(d->toString());
    // The loop runs through both keys, and the isEmpty test keeps the first name found.
    if (m.lens.isEmpty())
        for (const char* key : {"Xmp.exifEX.LensModel", "Xmp.aux.Lens"})
            if (const Exiv2::Xmpdatum* d = xmpOf(xmp, key); d && m.lens.isEmpty())
                m.lens = cleanText(d->toString());
    // Some programs write "3.0"; a value out of range counts as none.
    if (const Exiv2::Xmpdatum* d = xmpOf(xmp, "Xmp.xmp.Rating")) {
        bool ok = false;
        const double v = QString::fromStdString(d->toString()).trimmed().toDouble(&ok);
        // The cast drops the fraction, so "3.7" counts as 3. A "nan" fails both comparisons and
        // leaves the rating at 0.
        if (ok && v >= -1 && v <= 5)
            m.rating = int(v);
    }
}

// The EXIF block of a HEIF/AVIF file's primary image through libheif: Exiv2 0.27 finds
// no block that the file keeps in its item data box (as libheif itself writes them).
// The block starts with the offset of its TIFF header.
void readHeifExif(heif_context* context, Exiv2::ExifData& exif)
{
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok)
        return;
    heif_item_id id = 0;
    // There is room for one ID, so a file with several EXIF blocks yields a single one; a count of
    // 0 means it has none.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
        const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
        // EXIF blocks are at most 64 KiB in JPEG; a little more room for HEIF's.
        if (size > 4 && size <= (std::size_t(1) << 20)) {
            std::vector<Exiv2::byte> block(size);
            if (heif_image_handle_get_metadata(handle, id, block.data()).code == heif_error_Ok) {
                // The first four bytes are a big-endian offset, counted from byte 4. With an
                // offset of 6 in a block of 100 bytes, decoding starts at byte 10 and covers 100 -
                // 4 - 6 = 90 bytes. As size is above 4, size - 4 cannot wrap, and the test below
                // leaves at least one byte to decode.
                const std::uint32_t skip = std::uint32_t(block[0]) << 24 | std::uint32_t(block[1]) << 16 |
                                           std::uint32_t(block[2]) << 8 | block[3];
                if (skip < size - 4)
                    Exiv2::ExifParser::decode(exif, block.data() + 4 + skip, std::uint32_t(size - 4 - skip));
            }
        }
    }
    heif_image_handle_release(handle);
}

// With a null path, bytes must be set. libheif reads them without copying, so they have to outlive
// the context, which is freed before the return.
void readHeifExif(const QString* path, const QByteArray* bytes, Exiv2::ExifData& exif)
{
    heif_context* context = heif_context_alloc();
    const heif_error read = path ? heif_context_read_from_file(context, QFile::encodeName(*path).constData(), nullptr)
                                 : heif_context_read_from_memory_without_copy(context, bytes->constData(),
                                                                              std::size_t(bytes->size()), nullptr);
    if (read.code == heif_error_Ok)
        readHeifExif(context, exif);
    heif_context_free(context);
}

photoMetadata readImage(Exiv2::Image& image, const QString* path, const QByteArray* bytes)
{
    photoMetadata m;
    image.readMetadata();
#ifdef EXV_ENABLE_BMFF
    // The block goes into the image's own EXIF data, so readExif below treats it like one that
    // Exiv2 found.
    if (image.imageType() == Exiv2::ImageType::bmff && image.exifData().empty())
        readHeifExif(path, bytes, image.exifData());
#endif
    // Has to come before readExif, which falls back to the EXIF size only while width is still 0.
    if (image.pixelWidth() > 0 && image.pixelHeight() > 0) {
        m.width = unsigned(image.pixelWidth());
        m.height = unsigned(image.pixelHeight());
    }
    readExif(image.exifData(), m);
    readXmp(image.xmpData(), m);
    // Set last: an exception on the way here ends in guarded, which returns a failed record
    // instead of a half-filled one.
    m.ok = true;
    return m;
}

photoMetadata failed(const QString& why)
{
    photoMetadata m;
    m.error = why;
    return m;
}

// Takes the opening as a callable so that it runs after the Exiv2 setup and inside the try block,
// where its exceptions are caught too.
template<class OPEN>
photoMetadata guarded(OPEN open, const QString* path, const QByteArray* bytes)
{
    photoMetadataReader::initialiseExiv2();
    try {
        Exiv2::Image::AutoPtr image = open();
        if (!image.get())
            return failed(QStringLiteral("not a picture format with metadata"));
        return readImage(*image, path, bytes);
    } catch (const std::bad_alloc&) {
        return failed(QStringLiteral("the metadata is too large"));
    } catch (const std::exception& e) {
        // The exception's text may quote bytes of the file, so it is cleaned and shortened like
        // any other text.
        return failed(QStringLiteral("broken metadata: %1").arg(cleanText(e.what())));
    } catch (...) {
        return failed(QStringLiteral("broken metadata"));
    }
}

} // namespace

void photoMetadataReader::initialiseExiv2()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait until the setup is complete; later calls
    // return at once.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(logExiv2);
        Exiv2::XmpParser::initialize(lockXmpToolkit, nullptr);
#ifdef EXV_ENABLE_BMFF
        // Exiv2 0.27 leaves support for HEIF and AVIF containers off until it is enabled.
        Exiv2::enableBMFF(true);
#endif
    });
}

photoMetadata photoMetadataReader::read(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return failed(QStringLiteral("the file cannot be opened"));
    if (!S_ISREG(st.st_mode))
        return failed(QStringLiteral("not a regular file"));
    return guarded([&] { return Exiv2::ImageFactory::open(name.toStdString(), false); }, &path, nullptr);
}

photoMetadata photoMetadataReader::readBytes(const QByteArray& data)
{
    if (data.size() > m_MaxBytes)
        return failed(QStringLiteral("the file is too large"));
    if (data.isEmpty())
        return failed(QStringLiteral("the file is empty"));
    // Exiv2 works on the caller's bytes here. Capturing by reference is enough, since guarded is
    // done with the image before it returns.
    return guarded([&] {
        return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.constData()), long(data.size()));
    }, nullptr, &data);
}

QString photoMetadataReader::cameraText(const photoMetadata& m)
{
    // With both names empty this returns the empty make.
    if (m.model.isEmpty())
        return m.make;
    if (m.make.isEmpty())
        return m.model;
    // "NIKON CORPORATION" with "NIKON D850": the model alone says it.
    const QString firstWord = m.make.section(QLatin1Char(' '), 0, 0);
    if (m.model.startsWith(firstWord, Qt::CaseInsensitive))
        return m.model;
    // "SONY" with "ILCE-7M3" becomes "SONY ILCE-7M3".
    return m.make + QLatin1Char(' ') + m.model;
}

QString photoMetadataReader::exposureText(double seconds)
{
    // Written as a negation so that NaN gives an empty text as well; the other formatters do the
    // same.
    if (!(seconds > 0))
        return QString();
    if (seconds < 0.95) {
        // 0.004 gives 250 and "1/250 s". 0.4 gives 2.5, rounded to 3, but 1/3 is 0.067 away, so it
        // is shown as "0.4 s"; 0.5 is exactly 1/2 and stays "1/2 s".
        const double denominator = std::round(1.0 / seconds);
        // 1/3 s and longer fractions read better as decimals (0.4 s) when not a unit fraction.
        if (seconds >= 0.3 && std::fabs(1.0 / denominator - seconds) > 0.01)
            return QString::number(seconds, 'g', 2) + QStringLiteral(" s");
        return QStringLiteral("1/%1 s").arg(qint64(denominator));
    }
    // 1.98 is close enough to be shown as "2 s", while 1.3 keeps its decimal.
    if (std::fabs(seconds - std::round(seconds)) < 0.05)
        return QStringLiteral("%1 s").arg(qint64(std::round(seconds)));
    return QString::number(seconds, 'f', 1) + QStringLiteral(" s");
}

QString photoMetadataReader::fNumberText(double f)
{
    if (!(f > 0))
        return QString();
    // Rounding to one decimal first and then using 'g' drops a trailing zero: 2.828 becomes
    // "f/2.8" and 11.0 becomes "f/11".
    return QStringLiteral("f/") + QString::number(std::round(f * 10) / 10, 'g', 4);
}

QString photoMetadataReader::focalLengthText(double mm)
{
    if (!(mm > 0))
        return QString();
    return QString::number(std::round(mm * 10) / 10, 'g', 6) + QStringLiteral(" mm");
}

QString photoMetadataReader::positionText(double latitude, double longitude)
{
    // The sign moves into the letter: -33.85678 and 151.2153 give "33.85678° S, 151.21530° E".
    return QStringLiteral("%1° %2, %3° %4")
        .arg(QString::number(std::fabs(latitude), 'f', 5), latitude < 0 ? QStringLiteral("S") : QStringLiteral("N"),
             QString::number(std::fabs(longitude), 'f', 5),
             longitude < 0 ? QStringLiteral("W") : QStringLiteral("E"));
}

QUrl photoMetadataReader::geoUrl(double latitude, double longitude)
{
    // Format 'f' keeps small values out of exponent notation, and QString::number writes a decimal
    // point in every locale, so the comma only separates the two numbers.
    return QUrl(QStringLiteral("geo:%1,%2").arg(QString::number(latitude, 'f', 6), QString::number(longitude, 'f', 6)));
}

QUrl photoMetadataReader::webMapUrl(double latitude, double longitude)
{
    const QString lat = QString::number(latitude, 'f', 6);
    const QString lon = QString::number(longitude, 'f', 6);
    // Each placeholder occurs twice and is replaced in both places, so the marker and the centre
    // of the map agree.
    return QUrl(QStringLiteral("https://www.openstreetmap.org/?mlat=%1&mlon=%2#map=15/%1/%2").arg(lat, lon));
}

#pragma GCC diagnostic pop
