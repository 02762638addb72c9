# Centre-line mode on the A4 page of one-pixel line art: a whole run with its files.
if(TARGET pixtra::vectoriser AND TARGET pixtra::raster AND TARGET pixtra::sample)
  add_executable(cad_trace_bench ${CMAKE_CURRENT_LIST_DIR}/cad_trace_bench.cpp)
  target_link_libraries(cad_trace_bench PRIVATE pixtra_common pixtra::vectoriser pixtra::raster
                                                pixtra::sample benchmark::benchmark)
  set_target_properties(cad_trace_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
