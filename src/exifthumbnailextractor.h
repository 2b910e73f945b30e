#ifndef TAVELIN_EXIFTHUMBNAILEXTRACTOR_H
#define TAVELIN_EXIFTHUMBNAILEXTRACTOR_H

#include <cstdint>
#include <istream>
#include <memory>

// The JPEG preview that cameras embed in the EXIF block right after the start of a
// JPEG file: the bytes exactly as stored; decoding them is the loader's job.
struct exifThumbnail {
    std::uint32_t length = 0;
    std::unique_ptr<unsigned char[]> data;
};

// Finds the preview by walking the TIFF structure of an APP1 segment that directly
// follows the start-of-image marker (first and second image directory, tags 259,
// 513 and 514), in either byte order. Stateless and thread-safe.
//
// The offsets and the length come from the file: a preview that does not lie wholly
// inside the file, or a directory outside it, gives no preview, so a hostile file
// can neither make us allocate more than its own size nor read past its end.
class exifThumbnailExtractor {
public:
    // Null when the file cannot be opened or has no usable preview.
    static std::unique_ptr<exifThumbnail> extractExifThumbnail(const char* path);
    // Reads from the stream's current position, which must be the file's start.
    static std::unique_ptr<exifThumbnail> extractExifThumbnail(std::istream& in);

    // The orientation tag (0x0112) of the first image directory of the file's EXIF
    // block: 1 (upright) to 8, as cameras record how they were held. The EXIF APP1
    // segment may follow other APPn or comment segments (a JFIF APP0, for example).
    // No EXIF block, no tag, a value outside 1-8 or a broken structure give 1.
    static unsigned int orientation(const char* path);
    static unsigned int orientation(std::istream& in);
};

#endif
