# main() of the application; the window classes are in gui/window.
tavelin_sources(TAVELIN_MAIN_SOURCES
    main.cpp
)
