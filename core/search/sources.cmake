tavelin_sources(TAVELIN_CORE_SOURCES
    filefilter.cpp
    targetimage.cpp
)
