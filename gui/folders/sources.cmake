# The tree view of the folders.
tavelin_sources(TAVELIN_APP_SOURCES
    tltreeview.cpp
)
