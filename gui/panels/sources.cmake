# The panels and dialogs around the canvas.
tavelin_sources(TAVELIN_APP_SOURCES
    aboutdialog.cpp
    internetsetdialog.cpp
    optionrow.cpp
    previewcanvas.cpp
    sortoptionsdialog.cpp
    tlcolorlabel.cpp
    tlfiltercolor.cpp
    tlfilterimages.cpp
    tlfiltersketch.cpp
    tlinfowidget.cpp
    tlmimedata.cpp
    tlmsgwidget.cpp
    tlpenwidthbutton.cpp
    tlsearchwidget.cpp
    tlstatuswidget.cpp
)
