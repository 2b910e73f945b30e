tavelin_sources(TAVELIN_APP_SOURCES
    settingsvalues.cpp
    startup.cpp
    tavelinmainwindow.cpp
    windowplacement.cpp
)
