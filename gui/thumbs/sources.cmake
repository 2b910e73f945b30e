tavelin_sources(TAVELIN_CORE_SOURCES
    thumbnail.cpp
    thumbnailcalculator.cpp
    thumbnailloader.cpp
)
