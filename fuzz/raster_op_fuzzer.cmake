pixtra_add_fuzzer(raster_op_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/raster_op_fuzzer.cpp DEPS pixtra::filter pixtra::raster)
