pixtra_add_fuzzer(raster_dat_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_dat_fuzzer.cpp DEPS pixtra::raster)
