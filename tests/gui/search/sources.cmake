tavelin_sources(TEST_GUI_SOURCES
    test_targetimage.cpp
)
