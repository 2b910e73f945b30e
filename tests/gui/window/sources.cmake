# Start-up, the main window on the offscreen platform, and the built program under a
# virtual X server (xvfbsession.sh drives it).
tavelin_sources(TEST_APP_SOURCES
    test_mainwindow.cpp
    test_mainwindow_access.cpp
    test_mainwindow_internet.cpp
    test_mainwindow_keys.cpp
    test_mainwindow_search.cpp
    test_startup.cpp
    test_windowplacement.cpp
    test_xvfbsession.cpp
)
