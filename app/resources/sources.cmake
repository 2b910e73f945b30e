# The .qrc files of the application's pictures; compiled into the program itself, so
# that no Q_INIT_RESOURCE is needed.
tavelin_sources(TAVELIN_APP_RESOURCES
    tavelin.qrc
)
