tavelin_sources(TEST_GUI_SOURCES
    test_logcategories.cpp
    test_qimagefeatures.cpp
    test_tlmutex.cpp
)
