pixtra_add_fuzzer(convert_hpgl_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/convert_hpgl_fuzzer.cpp DEPS pixtra::convert)
