// Feeds arbitrary files to the EXIF preview extractor and decodes what it returns,
// as the loading chain does, and to the orientation walk. Any crash, hang or
// oversized allocation is a finding.
#include "exifthumbnailextractor.h"
#include "imageio.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    const unsigned int orientation = exifThumbnailExtractor::orientation(in);
    if (orientation < 1 || orientation > 8)
        __builtin_trap(); // every file has an orientation, 1 when it records none
    in.clear();
    in.seekg(0);
    const std::unique_ptr<exifThumbnail> preview = exifThumbnailExtractor::extractExifThumbnail(in);
    if (!preview)
        return 0;
    if (preview->length > size)
        __builtin_trap(); // a preview can never be larger than the file holding it
    try {
        auto loader = imageIO::jpegGetLoader(preview->data.get(), preview->length);
        loader->setThumbnailDecoding();
        if (loader->scaleBelow(128, 8)) {
            imagev2<unsigned char> raster;
            imageIO::jpegLoad(std::move(loader), &raster);
        }
    } catch (const imageError&) {
    }
    return 0;
}
