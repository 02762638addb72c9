pixtra_add_fuzzer(raster_pcx_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_pcx_fuzzer.cpp DEPS pixtra::raster)
