# Raster operations on the A4 page of filled shapes: every operation with the
# fast row loop, erode and thinning also with the one-lookup-per-pixel loop.
if(TARGET pixtra::raster AND TARGET pixtra::sample)
  add_executable(raster_ops_bench ${CMAKE_CURRENT_LIST_DIR}/raster_ops_bench.cpp)
  target_link_libraries(raster_ops_bench PRIVATE pixtra_common pixtra::raster pixtra::sample
                                                 benchmark::benchmark)
  set_target_properties(raster_ops_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
