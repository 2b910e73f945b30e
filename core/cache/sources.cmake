tavelin_sources(TAVELIN_CORE_SOURCES
    cachefolderlock.cpp
    filecache.cpp
    rememberedmap.cpp
    tavelincache.cpp
    tavelinitems.cpp
    tavelinresult.cpp
)
