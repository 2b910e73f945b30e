tavelin_sources(TEST_CLI_SOURCES
    test_cli_copies.cpp
    test_cli_features.cpp
    test_cli_load.cpp
    test_cli_sortsearch.cpp
    test_cli_thumb.cpp
    test_cli_web.cpp
)
