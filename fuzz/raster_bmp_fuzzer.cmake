pixtra_add_fuzzer(raster_bmp_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_bmp_fuzzer.cpp DEPS pixtra::raster)
