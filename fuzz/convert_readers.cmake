# One fuzz target per reader of the converter, all built from one source;
# each keeps its own seed corpus fuzz/corpus/convert_NAME_fuzzer.
foreach(reader vaf:V dxf:D hpgl:P wmf:W gem:G eps:E)
  string(REPLACE ":" ";" reader ${reader})
  list(GET reader 0 name)
  list(GET reader 1 letter)
  set(target convert_${name}_fuzzer)
  pixtra_add_fuzzer(${target} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/convert_reader_fuzzer.cpp
                    DEPS pixtra::convert)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE "CONVERT_FUZZ_FORMAT='${letter}'")
  endif()
endforeach()
