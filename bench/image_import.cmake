# The import layer on an A4 page at 300 dpi; image_import_vs_netpbm.py
# compares whole file conversions with netpbm and ImageMagick.
if(TARGET pixtra::image_import AND TARGET pixtra::sample)
  pixtra_add_benchmark(image_import_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_import_bench.cpp
                       DEPS pixtra::image_import pixtra::sample)
endif()
