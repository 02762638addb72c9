pixtra_add_fuzzer(trace_vaf_view_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trace_vaf_view_fuzzer.cpp
                  DEPS pixtra::editor)
