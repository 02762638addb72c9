pixtra_add_fuzzer(raster_pbm_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_pbm_fuzzer.cpp DEPS pixtra::raster)
