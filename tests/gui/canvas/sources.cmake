# The canvas and its worker, driven as widgets.
tavelin_sources(TEST_APP_SOURCES
    test_canvasaccessible.cpp
    test_canvascursor.cpp
    test_canvasmessages.cpp
    test_canvaspixmapcache.cpp
    test_fullimageview.cpp
    test_tavelinwidget.cpp
    test_tavelinwidget_copies.cpp
    test_tavelinwidget_internet.cpp
    test_tavelinwidget_keys.cpp
    test_tavelinwidget_pointer.cpp
    test_tavelinwidget_search.cpp
    test_tavelinwidget_selection.cpp
    test_tavelinwidget_watch.cpp
    urlcatcher.cpp
)
# The canvas model and its painter without a widget.
tavelin_sources(TEST_GUI_SOURCES
    test_canvasmodel.cpp
    test_canvasparts.cpp
    test_canvaspainter.cpp
    test_canvaswatch.cpp
)
