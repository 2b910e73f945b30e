tavelin_sources(TAVELIN_CORE_SOURCES
    heifloader.cpp
    largepicturecache.cpp
    rawloader.cpp
    thumbnail.cpp
    thumbnailcalculator.cpp
    thumbnailloader.cpp
)
