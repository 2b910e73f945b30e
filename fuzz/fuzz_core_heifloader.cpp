// libFuzzer target: a HEIC file from arbitrary bytes through the loading chain (libheif,
// then Qt's reader for what libheif cannot read) and the full-size view
// (loaderfuzzing.h); nothing may crash or allocate without bound.
#include "loaderfuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    loaderFuzzing::run("heic", data, size, {thumbnailLoader::Heif, thumbnailLoader::Reader, thumbnailLoader::Failed});
    return 0;
}
