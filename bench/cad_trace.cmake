# Centre-line mode on the A4 page of one-pixel line art: a whole run with its files.
if(TARGET pixtra::vectoriser AND TARGET pixtra::raster AND TARGET pixtra::sample)
  pixtra_add_benchmark(cad_trace_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cad_trace_bench.cpp
                       DEPS pixtra::vectoriser pixtra::raster pixtra::sample)
endif()
