# The vectoriser run on the A4 sample pages: the whole run through its files
# (both modes), the row cache alone, and the VAF writer alone.
if(TARGET pixtra::vectoriser AND TARGET pixtra::sample)
  add_executable(vectoriser_run_bench ${CMAKE_CURRENT_LIST_DIR}/vectoriser_run_bench.cpp)
  target_link_libraries(vectoriser_run_bench PRIVATE pixtra_common pixtra::vectoriser
                                                     pixtra::sample benchmark::benchmark)
  set_target_properties(vectoriser_run_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
