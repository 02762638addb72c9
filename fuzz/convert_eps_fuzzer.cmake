pixtra_add_fuzzer(convert_eps_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/convert_eps_fuzzer.cpp DEPS pixtra::convert)
