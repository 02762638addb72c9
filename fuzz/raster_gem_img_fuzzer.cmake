pixtra_add_fuzzer(raster_gem_img_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_gem_img_fuzzer.cpp DEPS pixtra::raster)
