# The panels and dialogs around the canvas.
tavelin_sources(TAVELIN_APP_SOURCES
)
