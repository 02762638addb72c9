pixtra_add_fuzzer(centre_line_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/centre_line_fuzzer.cpp
                  DEPS pixtra::vectoriser pixtra::raster)
