pixtra_add_fuzzer(convert_gem_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/convert_gem_fuzzer.cpp DEPS pixtra::convert)
