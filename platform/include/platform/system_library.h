#pragma once
// System libraries that most runs do not need, loaded by their soname at
// first use instead of at every program's start.

#include <cstddef>
#include <string>
#include <type_traits>

namespace pixtra::platform {

// The loaded library, or nullptr with `error` saying why.
void* OpenSystemLibrary(const char* soname, std::string& error);

// The address of `name` in `library`; nullptr, with `error` set unless it
// holds an earlier problem, when it is missing.
void* SystemLibraryFunction(void* library, const char* soname, const char* name,
                            std::string& error);

// The suite's own modules: `file` lies next to the program (the install
// directory holds both), or in ../bin/ beside it for the tests and fuzzers
// of a build tree. Its function `entry` returns a table that begins with
// the int abiVersion of the module's build; the table when that is `abi`,
// else nullptr with `error` saying why.
const void* LoadProgramModule(const char* file, const char* entry, int abi, std::string& error);

template <class Table>
const Table* LoadProgramModule(const char* file, const char* entry, int abi, std::string& error) {
  static_assert(std::is_standard_layout_v<Table> && offsetof(Table, abiVersion) == 0);
  return static_cast<const Table*>(LoadProgramModule(file, entry, abi, error));
}

template <class Table>
struct ProgramModule {
  const Table* table = nullptr;  // nullptr: not usable, `error` says why
  std::string error;
};

// The module whose table is a Table, loaded by the first call; later calls
// give the same result whatever they pass. One module per Table type.
template <class Table>
const ProgramModule<Table>& CachedProgramModule(const char* file, const char* entry, int abi) {
  static const ProgramModule<Table> loaded = [&] {
    ProgramModule<Table> module;
    module.table = LoadProgramModule<Table>(file, entry, abi, module.error);
    return module;
  }();
  return loaded;
}

}  // namespace pixtra::platform

// A library's table: FUNCTIONS(X) lists the functions by X(name); the table
// holds a pointer for each under the function's own name, and `error`.
#define PIXTRA_SYSTEM_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
#define PIXTRA_SYSTEM_LIBRARY_TABLE(Table, FUNCTIONS) \
  struct Table {                                      \
    FUNCTIONS(PIXTRA_SYSTEM_FUNCTION_POINTER)         \
    std::string error;                                \
  }

// Defines `const Table& accessor()`, which loads `libraryName` on its first call
// and fills the table; error says why the library is not usable.
#define PIXTRA_SYSTEM_BIND(name)                       \
  table.name = reinterpret_cast<decltype(table.name)>( \
      ::pixtra::platform::SystemLibraryFunction(handle, soname, #name, table.error));
#define PIXTRA_DEFINE_SYSTEM_LIBRARY(Table, accessor, libraryName, FUNCTIONS)          \
  const Table& accessor() {                                                            \
    static const Table loaded = [] {                                                   \
      Table table;                                                                     \
      const char* const soname = libraryName;                                          \
      if (void* handle = ::pixtra::platform::OpenSystemLibrary(soname, table.error)) { \
        FUNCTIONS(PIXTRA_SYSTEM_BIND)                                                  \
      }                                                                                \
      return table;                                                                    \
    }();                                                                               \
    return loaded;                                                                     \
  }
