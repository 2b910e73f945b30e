# Folder scanning and loading need no widgets; the tree view of the folders does.
tavelin_sources(TAVELIN_CORE_SOURCES
    desktoptrash.cpp
    fileoperationjob.cpp
    fileoperations.cpp
    folderloader.cpp
    folderprefetch.cpp
    folderwatcher.cpp
    tavelindirs.cpp
    undecodablenames.cpp
)
tavelin_sources(TAVELIN_APP_SOURCES
    tltreeview.cpp
)
