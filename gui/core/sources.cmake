tavelin_sources(TAVELIN_CORE_SOURCES
    logcategories.cpp
    qimagefeatures.cpp
)
