pixtra_add_fuzzer(convert_dxf_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/convert_dxf_fuzzer.cpp DEPS pixtra::convert)
