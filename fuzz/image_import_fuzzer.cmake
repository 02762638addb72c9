pixtra_add_fuzzer(image_import_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_import_fuzzer.cpp DEPS pixtra::image_import)
