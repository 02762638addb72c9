pixtra_add_fuzzer(raster_tiff_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_tiff_fuzzer.cpp DEPS pixtra::raster)
