pixtra_add_fuzzer(convert_wmf_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/convert_wmf_fuzzer.cpp DEPS pixtra::convert)
