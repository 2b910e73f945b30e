#ifndef TAVELIN_IMAGESTRUCTURECHECK_H
#define TAVELIN_IMAGESTRUCTURECHECK_H

#include <QString>
#include <QtGlobal>

class QByteArray;
class QIODevice;

// Walks the block list of an image file before Qt's reader sees it, for the formats
// whose libraries allocate what a block's length field declares before they find the
// file shorter. A PNG chunk that claims 0x7ffffff0 bytes in a file of 94 has libpng,
// through Qt's PNG reader, allocate and clear 2 GB; Qt's allocation limit only bounds
// the picture. The walk reads the chunk headers only (8 bytes each, seeking over the
// data) and allocates nothing.
//
// PNG: every chunk must lie inside the file, length, type, data and CRC, and the
// ancillary chunks that libpng reads whole (texts, colour profile, palettes,
// calibrations, EXIF) may hold at most m_MaxAncillaryBytes. Image data (IDAT) that runs past the end is left to the
// reader, which streams it and keeps what it decoded of a cut-off file. What
// compressed chunks inflate to needs no check: libpng stops inflating at its own limit
// of 8 MB. Other formats pass unchecked: their readers (MNG, ICNS, ICO, TIFF, WebP,
// GIF, BMP, TGA, XPM, SVG), tried with lengths and counts claiming gigabytes, bound
// what they allocate by the file or the picture.
//
// A device is read from its current position and left there; a sequential device
// passes unchecked (the loading chain only hands over files and buffers).
class imageStructureCheck {
public:
    static constexpr qint64 m_MaxAncillaryBytes = qint64(16) * 1024 * 1024;

    // Empty when the contents may go to the reader, else why they may not, for the
    // log: "its tEXt chunk claims 2147483632 bytes, more than the 94 of the file".
    static QString problem(QIODevice* device);
    static QString problem(const QByteArray& data);
};

#endif
