# Folder scanning, loading, watching and the file operations.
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
