# The QApplication of the gui test program.
tavelin_sources(TEST_GUI_SOURCES
    main.cpp
)
