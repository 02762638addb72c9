# The vectoriser run on the A4 sample pages: the whole run through its files
# (both modes), the row cache alone, and the VAF writer alone.
if(TARGET pixtra::vectoriser AND TARGET pixtra::sample)
  pixtra_add_benchmark(vectoriser_run_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vectoriser_run_bench.cpp
                       DEPS pixtra::vectoriser pixtra::sample)
endif()
