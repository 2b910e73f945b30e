# The canvas widget, its small pictures, its overview and the full view.
tavelin_sources(TAVELIN_APP_SOURCES
    canvasaccessible.cpp
    canvascursor.cpp
    canvasoverview.cpp
    canvaspictureaccessible.cpp
    canvaspixmapcache.cpp
    fullimageview.cpp
    photoactions.cpp
    tavelinwidget.cpp
    tavelinwidget_keys.cpp
    tavelinwidget_selection.cpp
)
