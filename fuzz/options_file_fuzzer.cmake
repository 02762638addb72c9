pixtra_add_fuzzer(options_file_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/options_file_fuzzer.cpp DEPS pixtra::vectoriser)
