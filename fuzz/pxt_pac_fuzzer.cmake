pixtra_add_fuzzer(pxt_pac_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pxt_pac_fuzzer.cpp DEPS pixtra::editor)
