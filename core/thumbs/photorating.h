#ifndef TAVELIN_PHOTORATING_H
#define TAVELIN_PHOTORATING_H

#include <QString>

// A picture's rating as XMP records it (xmp:Rating): 0 to 5 stars, or -1 for a
// rejected picture.
//
// Where it lives: a JPEG holds it in its own XMP block (Exiv2 rewrites the file,
// nothing else in it changes); every other format gets it in a sidecar beside the
// file, named after the whole file name with ".xmp" appended ("IMG_0001.CR2.xmp"), so
// that the RAW and the JPEG of one shot never share a sidecar. A sidecar that exists
// wins: it is read in preference to the file's own block (it is where other photo
// programs keep the user's edits), and writing updates it as well, so that what is
// written is what is read back.
//
// Failures come back as text and change nothing: a sidecar that is not XML is never
// replaced (the user's data in it would be lost), and every file is written through a
// temporary that is renamed over it, so a failed write leaves no half file.
class photoRating {
public:
    static constexpr int m_Rejected = -1;
    static constexpr int m_MaxStars = 5;
    // Larger sidecars are taken for something else and refused.
    static constexpr qint64 m_MaxSidecarBytes = qint64(4) << 20;

    enum class origin { None, File, Sidecar };
    struct reading {
        bool ok = false;
        QString error;
        // 0 when unrated; m_Rejected for a rejected picture.
        int rating = 0;
        origin from = origin::None;
    };

    static QString sidecarPath(const QString& path);
    // Whether the rating goes into the file itself (JPEG) rather than a new sidecar.
    static bool writesIntoFile(const QString& path);

    static reading read(const QString& path);
    // rating: m_Rejected to m_MaxStars. "" when written, else the reason.
    static QString write(const QString& path, int rating);
};

#endif
