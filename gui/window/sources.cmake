# main() of the application; the window classes belong to TAVELIN_APP_SOURCES.
tavelin_sources(TAVELIN_MAIN_SOURCES
    main.cpp
)
tavelin_sources(TAVELIN_APP_SOURCES
    settingsvalues.cpp
    startup.cpp
    tavelinmainwindow.cpp
    windowplacement.cpp
)
