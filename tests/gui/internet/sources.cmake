tavelin_sources(TEST_GUI_SOURCES
    test_desktopserviceopenurlthread.cpp
    test_internetload.cpp
    test_synchttp.cpp
    test_xmlreaders.cpp
)
