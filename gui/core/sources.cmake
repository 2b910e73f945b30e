tavelin_sources(TAVELIN_CORE_SOURCES
    heapmemory.cpp
    qimagefeatures.cpp
)
