pixtra_add_fuzzer(title_picture_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/title_picture_fuzzer.cpp
                  DEPS pixtra::editor)
