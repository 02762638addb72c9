pixtra_add_fuzzer(terminal_keys_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/terminal_keys_fuzzer.cpp DEPS pixtra::platform)
