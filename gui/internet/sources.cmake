tavelin_sources(TAVELIN_CORE_SOURCES
    flickrimgsearchresult.cpp
    yahooimgsearchv1result.cpp
)
