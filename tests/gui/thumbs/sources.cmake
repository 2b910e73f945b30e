tavelin_sources(TEST_GUI_SOURCES
    test_featurepicture.cpp
    test_heifloader.cpp
    test_largepicturecache.cpp
    test_rawloader.cpp
    test_thumbnail.cpp
    test_thumbnailloader.cpp
)
