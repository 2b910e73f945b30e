# The application's pictures, as the widgets load them.
tavelin_sources(TEST_APP_SOURCES
    test_resources.cpp
)
