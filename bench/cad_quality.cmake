# Helper program of the CAD output comparison (bench/cad_quality_tool.cpp).
add_executable(cad_quality_tool ${CMAKE_CURRENT_LIST_DIR}/cad_quality_tool.cpp)
target_link_libraries(cad_quality_tool PRIVATE pixtra_common pixtra::convert pixtra::sample
                                               pixtra::test_support)
set_target_properties(cad_quality_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
