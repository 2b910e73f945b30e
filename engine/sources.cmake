# lumetra: the engine's records, sorter, searchers, view controller and the map.
tavelin_sources(LUMETRA_SOURCES
    copydescriptor.cpp
    copygroups.cpp
    hierarchicsom.cpp
    lmguicontroller.cpp
    lmguicontrollerimpl.cpp
    lmimage.cpp
    lmimageimpl.cpp
    lmmutex.cpp
    lmsearcher.cpp
    lmsearcherimpl.cpp
    lmsorter.cpp
    lmsorterimpl.cpp
    maprefiner.cpp
    somsearch.cpp
    somthreads.cpp
)
