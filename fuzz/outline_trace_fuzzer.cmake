pixtra_add_fuzzer(outline_trace_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/outline_trace_fuzzer.cpp DEPS pixtra::vectoriser
                  pixtra::vectoriser_test_support)
