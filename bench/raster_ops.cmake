# Raster operations on the A4 page of filled shapes: every operation with the
# fast row loop, erode and thinning also with the one-lookup-per-pixel loop.
if(TARGET pixtra::raster AND TARGET pixtra::sample)
  pixtra_add_benchmark(raster_ops_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_ops_bench.cpp
                       DEPS pixtra::raster pixtra::sample)
endif()
