pixtra_add_fuzzer(profile_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/profile_fuzzer.cpp DEPS pixtra::winbase)
pixtra_add_fuzzer(dialog_template_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialog_template_fuzzer.cpp DEPS pixtra::winbase)
