# The panels and dialogs around the canvas.
tavelin_sources(TAVELIN_APP_SOURCES
    tlcolorlabel.cpp
    tlfiltercolor.cpp
    tlfilterimages.cpp
    tlfiltersketch.cpp
    tlmimedata.cpp
    tlmsgwidget.cpp
    tlpenwidthbutton.cpp
    tlsearchwidget.cpp
)
