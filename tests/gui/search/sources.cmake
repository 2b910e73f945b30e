tavelin_sources(TEST_GUI_SOURCES
    test_filefilter.cpp
    test_targetimage.cpp
)
