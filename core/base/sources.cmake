tavelin_sources(TAVELIN_CORE_SOURCES
    heapmemory.cpp
    imagehalving.cpp
    logcategories.cpp
    qimagefeatures.cpp
)
