tavelin_sources(TEST_APP_SOURCES
    test_optiondialogs.cpp
    test_previewpanels.cpp
    test_tlfileprogress.cpp
    test_tlfilters.cpp
    test_tlmsgwidget.cpp
    test_tlsearchwidget.cpp
)
