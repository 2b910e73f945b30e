# The canvas of the application and its worker thread.
tavelin_sources(TAVELIN_APP_SOURCES
    canvaspixmapcache.cpp
    tavelinwidget.cpp
    tavelinworker.cpp
)
