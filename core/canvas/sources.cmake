# The canvas without widgets: its model, worker thread and painter (tavelin-cli and
# the benchmarks use them too).
tavelin_sources(TAVELIN_CORE_SOURCES
    canvasconfig.cpp
    canvasimages.cpp
    canvasmodel.cpp
    canvasmodel_copies.cpp
    canvasmodel_folders.cpp
    canvasmodel_records.cpp
    canvasmodel_search.cpp
    canvasmodel_selection.cpp
    canvasmodel_watch.cpp
    canvasmosaic.cpp
    mapkeeper.cpp
    canvasselection.cpp
    canvaspainter.cpp
    ratingbadge.cpp
    tavelinworker.cpp
    typetofind.cpp
)
