#ifndef TAVELIN_PHOTOMETADATA_H
#define TAVELIN_PHOTOMETADATA_H

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>

// What a photograph records about itself, read from its EXIF, XMP and maker-note
// blocks by Exiv2: a plain value. Every field is optional; an unknown one is empty
// or 0. Values that cannot be true (a zero denominator, a negative exposure, a
// latitude beyond the poles) are left out rather than shown.
struct photoMetadata {
    // False when the file could not be read as a picture with metadata at all; error
    // then says why. A picture without any metadata is ok with every field empty.
    bool ok = false;
    QString error;

    // When the picture was taken, as the camera's clock showed it (no time zone).
    QDateTime taken;
    QString make;
    QString model;
    QString lens;
    // Seconds; 0 unknown.
    double exposureTime = 0;
    double fNumber = 0;
    unsigned int iso = 0;
    // Millimetres; 0 unknown.
    double focalLength = 0;
    // The picture's size in pixels as stored (before any rotation); 0 unknown.
    unsigned int width = 0;
    unsigned int height = 0;
    // EXIF orientation 1-8; 0 when the file has none.
    int orientation = 0;
    // Degrees, north and east positive; only when hasPosition.
    bool hasPosition = false;
    double latitude = 0;
    double longitude = 0;
    // The rating of the file's own XMP block (xmp:Rating): 0 to 5, -1 rejected; 0 when
    // it has none. A sidecar's is photoRating's to read.
    int rating = 0;
};

Q_DECLARE_METATYPE(photoMetadata)

// Reads photoMetadata from JPEG, HEIC/HEIF, AVIF, WebP, PNG, TIFF and camera RAW
// files (DNG, CR2, NEF, ARW, ...), and from any other format Exiv2 knows. The EXIF
// block of a HEIF or AVIF file that Exiv2 does not find (one kept in the file's item
// data box, as libheif writes them) is taken through libheif.
//
// Hostile input: Exiv2 throws on what it cannot parse; every exception ends in a
// failed record with the reason, never in the caller. Only regular files are opened
// (a pipe would block the reader), a file in memory is limited to m_MaxBytes, and every
// text taken over is cut to m_MaxText characters without control characters.
//
// Reentrant: any number of threads may read at once (the XMP parser Exiv2 shares
// between them is serialised by a lock installed on first use). Exiv2's own warnings
// go to the "tavelin.load" log category at debug level, never to stderr.
class photoMetadataReader {
public:
    static constexpr int m_MaxText = 128;
    static constexpr qsizetype m_MaxBytes = qsizetype(256) << 20;

    static photoMetadata read(const QString& path);
    // The same from the bytes of a whole file.
    static photoMetadata readBytes(const QByteArray& data);

    // The texts the Info panel shows.
    // Make and model, the make left out when the model already starts with it
    // ("Canon EOS R5", not "Canon Canon EOS R5").
    static QString cameraText(const photoMetadata& m);
    // "1/250 s" below a second (the nearest unit fraction), else "2 s", "1.3 s".
    static QString exposureText(double seconds);
    // "f/2.8", "f/11".
    static QString fNumberText(double f);
    // "50 mm", "4.2 mm".
    static QString focalLengthText(double mm);
    // "48.85837° N, 2.29448° E".
    static QString positionText(double latitude, double longitude);
    // The position as a geo: address (RFC 5870), which the desktop's map handler opens,
    // and as a web map page for desktops without one.
    static QUrl geoUrl(double latitude, double longitude);
    static QUrl webMapUrl(double latitude, double longitude);

    // Called once before Exiv2 is used from any thread; the readers and writers of this
    // folder call it themselves.
    static void initialiseExiv2();
};

#endif
