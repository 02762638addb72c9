# Common flags for every target of the suite: link pixtra_common, paste nothing.
add_library(pixtra_common INTERFACE)
target_compile_features(pixtra_common INTERFACE cxx_std_20)
target_compile_options(pixtra_common INTERFACE -Wall -Wextra)
if(PIXTRA_WERROR)
  target_compile_options(pixtra_common INTERFACE -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # At -O3 GCC 12 warns inside libstdc++'s own string and optional code
    # (string concatenation, optional copies) about overlaps and uninitialised
    # reads that cannot happen; they stay warnings, not errors.
    target_compile_options(pixtra_common INTERFACE -Wno-error=restrict
                                                   -Wno-error=maybe-uninitialized)
  endif()
endif()
if(PIXTRA_SANITIZE)
  target_compile_options(pixtra_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pixtra_common INTERFACE -fsanitize=address,undefined)
endif()

if(PIXTRA_FUZZ)
  # Coverage feedback for libFuzzer in every library the fuzzers link.
  target_compile_options(pixtra_common INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Outside the sanitizer and fuzz builds every function and object gets its own
# section, so the linker drops what no program reaches (most of the static C++
# library, the unused instantiations), and the relative relocations are packed
# where the linker can (a table of a few hundred bytes instead of a hundred
# kilobytes read at every start). Smaller programs map fewer pages: each page
# fault maps the code around it too.
set(PIXTRA_LEAN_LINK OFF)
if(NOT PIXTRA_SANITIZE AND NOT PIXTRA_FUZZ)
  set(PIXTRA_LEAN_LINK ON)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" PIXTRA_LINKER_PACKS_RELOCATIONS)
  set(PIXTRA_LEAN_COMPILE_OPTIONS -ffunction-sections -fdata-sections)
  set(PIXTRA_LEAN_LINK_OPTIONS -Wl,--gc-sections -Wl,-O1)
  if(PIXTRA_LINKER_PACKS_RELOCATIONS)
    list(APPEND PIXTRA_LEAN_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
  endif()
  target_compile_options(pixtra_common INTERFACE ${PIXTRA_LEAN_COMPILE_OPTIONS})
  target_link_options(pixtra_common INTERFACE ${PIXTRA_LEAN_LINK_OPTIONS})
endif()

include(GNUInstallDirs)
set(PIXTRA_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/pixtra)

# pixtra_add_library(NAME ALIAS SOURCES... [DEPS ...])
#   A subsystem library; its public headers live in include/ of the folder.
function(pixtra_add_library name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC pixtra_common ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_ALIAS)
    add_library(${ARG_ALIAS} ALIAS ${name})
  endif()
endfunction()

# pixtra_add_program(NAME SOURCES... [DEPS ...] [USER_FACING])
#   Installs into <prefix>/lib/pixtra; user-facing programs also get a link in <prefix>/bin.
#   Companions (trace, convert, filter) stay out of the PATH so they shadow nothing.
function(pixtra_add_program name)
  cmake_parse_arguments(ARG "USER_FACING" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pixtra_common ${ARG_DEPS})
  install(TARGETS ${name} RUNTIME DESTINATION ${PIXTRA_PROGRAM_DIR})
  if(ARG_USER_FACING)
    install(CODE "
      set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${bindir}\")
      file(CREATE_LINK \"../${PIXTRA_PROGRAM_DIR}/${name}\" \"\${bindir}/${name}\" SYMBOLIC)
      message(STATUS \"Linking: \${bindir}/${name}\")")
  endif()
endfunction()

# pixtra_add_test(NAME SOURCES... [DEPS ...] [PROGRAMS ...])
#   A GoogleTest executable registered with CTest; tests link targets, never foreign sources.
#   PROGRAMS: the suite's programs the test starts, built before it.
function(pixtra_add_test name)
  if(NOT PIXTRA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROGRAMS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pixtra_common ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(ARG_PROGRAMS)
    add_dependencies(${name} ${ARG_PROGRAMS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE PIXTRA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                             PIXTRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# pixtra_add_test_support(NAME ALIAS A [DEPS ...])
#   The header-only helpers in the folder's tests/, for the tests and fuzz
#   targets of other folders, which link this target instead of including by path.
function(pixtra_add_test_support name)
  cmake_parse_arguments(ARG "" "ALIAS" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  add_library(${ARG_ALIAS} ALIAS ${name})
  target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
endfunction()

# pixtra_add_fuzzer(NAME SOURCES... [DEPS ...])
#   A reader's fuzz target (defines LLVMFuzzerTestOneInput). With PIXTRA_FUZZ
#   (clang) it is a libFuzzer program; otherwise it is linked with a replay
#   driver and runs as a test over its seed corpus fuzz/corpus/NAME and
#   cheap mutations of it, so every build exercises it under the sanitizers.
function(pixtra_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(PIXTRA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(PIXTRA_TESTS)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME ${name}_replay
             COMMAND ${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(${name}_replay PROPERTIES TIMEOUT 600)
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE pixtra_common ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/subdirs.cmake)
