tavelin_sources(TAVELIN_CORE_SOURCES
    heapmemory.cpp
    logcategories.cpp
    qimagefeatures.cpp
)
