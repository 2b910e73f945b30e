tavelin_sources(TEST_APP_SOURCES
    test_tlfilters.cpp
    test_tlmsgwidget.cpp
    test_tlsearchwidget.cpp
)
