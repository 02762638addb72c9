pixtra_add_fuzzer(shell_options_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shell_options_fuzzer.cpp DEPS pixtra::shell)
