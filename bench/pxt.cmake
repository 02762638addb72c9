# The editor's emulated screen: one presenter frame converted and scaled, and
# the full view of the A4 line-art page at 300 dpi.
if(TARGET pixtra::editor AND TARGET pixtra::sample)
  pixtra_add_benchmark(pxt_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pxt_bench.cpp
                       DEPS pixtra::editor pixtra::sample)
endif()
