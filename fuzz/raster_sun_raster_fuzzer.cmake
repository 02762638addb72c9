pixtra_add_fuzzer(raster_sun_raster_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_sun_raster_fuzzer.cpp DEPS pixtra::raster)
