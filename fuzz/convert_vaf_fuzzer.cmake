pixtra_add_fuzzer(convert_vaf_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/convert_vaf_fuzzer.cpp DEPS pixtra::convert)
