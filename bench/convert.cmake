# The converter on a dense A4 page: VAF input in MB/s for every target.
if(TARGET pixtra::convert)
  add_executable(convert_bench ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
  target_link_libraries(convert_bench PRIVATE pixtra_common pixtra::convert benchmark::benchmark)
  set_target_properties(convert_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
