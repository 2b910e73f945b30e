// libFuzzer target: a camera RAW file (.dng) from arbitrary bytes through the loading
// chain and the full-size view (loaderfuzzing.h). A RAW name never reaches another
// decoder (Qt's TIFF reader would take a DNG's sensor data for a picture); nothing may
// crash or allocate without bound.
#include "loaderfuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    loaderFuzzing::run("dng", data, size, {thumbnailLoader::Raw, thumbnailLoader::Failed});
    return 0;
}
