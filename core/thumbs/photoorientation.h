#ifndef TAVELIN_PHOTOORIENTATION_H
#define TAVELIN_PHOTOORIENTATION_H

#include <QString>

// Turns and mirrors pictures in their files.
//
// A JPEG is turned without touching its pixels: the EXIF orientation tag (1-8, how
// the stored picture must be turned to stand upright) is composed with the turn and
// written back through metadataEditor, so every other tag, the EXIF preview and the
// compressed picture stay as they were and nothing is lost to a second compression.
// Every other format that Qt can write has its pixels rewritten (rewritePixels): that
// recompresses lossy formats, so the caller asks the user first; the file's metadata
// is carried over where Exiv2 can write the format, its orientation then set to 1.
// HEIC, AVIF and RAW files are never rewritten.
//
// Every write goes through a temporary renamed over the file; a refusal (read-only
// file or folder, a file that is gone, a format that cannot be written) comes back
// as the reason, with the file unchanged.
class photoOrientation {
public:
    enum class turn { Clockwise, CounterClockwise, HalfTurn, MirrorHorizontally, MirrorVertically };

    // The orientation after turning a picture shown with orientation (0 counts as 1).
    static int compose(int orientation, turn t);
    // Whether turn() works on the file's orientation tag (a JPEG).
    static bool isLossless(const QString& path);
    // The EXIF orientation of the file; 1 when it has none, 0 when it cannot be read.
    static int orientationOf(const QString& path);

    // Lossless turn of a JPEG. "" when done, else the reason.
    static QString turnLossless(const QString& path, turn t);
    // Decodes the upright picture, turns it and writes it back in its own format.
    static QString rewritePixels(const QString& path, turn t);
};

#endif
