tavelin_sources(TAVELIN_CORE_SOURCES
    targetimage.cpp
)
