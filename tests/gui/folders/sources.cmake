tavelin_sources(TEST_GUI_SOURCES
    test_desktoptrash.cpp
    test_fileoperationjob.cpp
    test_fileoperations.cpp
    test_filerename.cpp
    test_folderloader.cpp
    test_folderprefetch.cpp
    test_phonefolder.cpp
    test_tavelindirs.cpp
)
# The explorer tree is a widget.
tavelin_sources(TEST_APP_SOURCES
    test_tltreeview.cpp
)
