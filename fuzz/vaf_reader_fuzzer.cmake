pixtra_add_fuzzer(vaf_reader_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vaf_reader_fuzzer.cpp DEPS pixtra::vectoriser)
