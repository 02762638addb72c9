# Loading and saving an A4 page at 300 dpi in every raster format; the script
# raster_formats_vs_netpbm.py compares the same conversions with netpbm.
if(TARGET pixtra::raster AND TARGET pixtra::sample)
  add_executable(raster_formats_bench ${CMAKE_CURRENT_LIST_DIR}/raster_formats_bench.cpp)
  target_link_libraries(raster_formats_bench PRIVATE pixtra_common pixtra::raster pixtra::sample
                                                     benchmark::benchmark)
  set_target_properties(raster_formats_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
