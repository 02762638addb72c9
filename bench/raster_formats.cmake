# Loading and saving an A4 page at 300 dpi in every raster format; the script
# raster_formats_vs_netpbm.py compares the same conversions with netpbm.
if(TARGET pixtra::raster AND TARGET pixtra::sample)
  pixtra_add_benchmark(raster_formats_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_formats_bench.cpp
                       DEPS pixtra::raster pixtra::sample)
endif()
