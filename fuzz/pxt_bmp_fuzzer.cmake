pixtra_add_fuzzer(pxt_bmp_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pxt_bmp_fuzzer.cpp DEPS pixtra::editor)
