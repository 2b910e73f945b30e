tavelin_sources(TEST_GUI_SOURCES
    test_filecache.cpp
    test_rememberedmap.cpp
    test_tavelinitems.cpp
)
