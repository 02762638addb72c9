# The desktop program: start to the first painted window (the program run
# as a child), paint of a 1:1 and a fill-mode view of an A4 600-dpi scan, and
# a full scroll across it.
if(TARGET pixtra::pxtwin)
  pixtra_add_benchmark(pxtwin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pxtwin_bench.cpp
                       DEPS pixtra::pxtwin pixtra::platform pixtra::sample)
  target_compile_definitions(pxtwin_bench PRIVATE PIXTRA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  target_include_directories(pxtwin_bench PRIVATE ${PROJECT_SOURCE_DIR}/app/pxtwin/src)
  add_dependencies(pxtwin_bench pxtwin bwcc pixtra)
endif()
