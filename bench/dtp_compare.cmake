# Helper program of bench/dtp_vs_potrace.py (outline mode against potrace).
add_executable(dtp_compare_tool ${CMAKE_CURRENT_LIST_DIR}/dtp_compare_tool.cpp)
target_link_libraries(dtp_compare_tool PRIVATE pixtra_common pixtra::vectoriser pixtra::sample)
set_target_properties(dtp_compare_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
