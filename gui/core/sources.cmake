tavelin_sources(TAVELIN_CORE_SOURCES
    qimagefeatures.cpp
)
