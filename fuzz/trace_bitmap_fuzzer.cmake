pixtra_add_fuzzer(trace_bitmap_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trace_bitmap_fuzzer.cpp DEPS pixtra::vectoriser)
