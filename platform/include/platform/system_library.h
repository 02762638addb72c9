#pragma once
// System libraries that most runs do not need, loaded by their soname at
// first use instead of at every program's start.

#include <string>

namespace pixtra::platform {

// The loaded library, or nullptr with `error` saying why.
void* OpenSystemLibrary(const char* soname, std::string& error);

// The address of `name` in `library`; nullptr, with `error` set unless it
// holds an earlier problem, when it is missing.
void* SystemLibraryFunction(void* library, const char* soname, const char* name,
                            std::string& error);

// Points `function` at the library's function of that name.
template <class Function>
void BindSystemFunction(void* library, const char* soname, const char* name, Function& function,
                        std::string& error) {
  function = reinterpret_cast<Function>(SystemLibraryFunction(library, soname, name, error));
}

}  // namespace pixtra::platform
