# The canvas of the application and its worker thread.
tavelin_sources(TAVELIN_APP_SOURCES
    canvasaccessible.cpp
    canvascursor.cpp
    canvaspictureaccessible.cpp
    canvaspixmapcache.cpp
    fullimageview.cpp
    tavelinwidget.cpp
    tavelinwidget_search.cpp
    tavelinwidget_selection.cpp
    tavelinworker.cpp
)
