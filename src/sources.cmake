# tavelin_image: rasters, arrays, errors, JPEG and EXIF loading, the feature raster and
# its extractors. Nothing here includes anything from engine/ or gui/.
tavelin_sources(TAVELIN_IMAGE_SOURCES
    alphaoperators.cpp
    colorlayoutextractorv5.cpp
    exifthumbnailextractor.cpp
    featuresv5.cpp
    imageerror.cpp
    imageio.cpp
    imagev2.cpp
    imagev5.cpp
    lmassert.cpp
)
