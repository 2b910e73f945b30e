tavelin_sources(TEST_GUI_SOURCES
    test_qimagefeatures.cpp
    test_tlmutex.cpp
)
