tavelin_sources(TEST_GUI_SOURCES
    test_thumbnail.cpp
    test_thumbnailloader.cpp
)
