tavelin_sources(TAVELIN_CORE_SOURCES
    filecache.cpp
    tavelincache.cpp
    tavelinitems.cpp
    tavelinresult.cpp
)
