# The canvas: its model, worker thread and painter need no widgets (tavelin-cli and
# the benchmarks use them too); the widget and its small pictures do.
tavelin_sources(TAVELIN_CORE_SOURCES
    canvasconfig.cpp
    canvasimages.cpp
    canvasmodel.cpp
    canvasmodel_copies.cpp
    canvasmodel_folders.cpp
    canvasmodel_search.cpp
    canvasmodel_selection.cpp
    mapkeeper.cpp
    canvasselection.cpp
    canvaspainter.cpp
    tavelinworker.cpp
)
tavelin_sources(TAVELIN_APP_SOURCES
    canvasaccessible.cpp
    canvascursor.cpp
    canvaspictureaccessible.cpp
    canvaspixmapcache.cpp
    fullimageview.cpp
    tavelinwidget.cpp
    tavelinwidget_keys.cpp
    tavelinwidget_selection.cpp
)
