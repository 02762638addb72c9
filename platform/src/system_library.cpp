/*
 * Loads shared libraries at run time: system libraries by soname, with their functions looked up
 * singly, and modules of this program from its own folder or the `bin` beside it. A failure is a
 * null pointer plus a message.
 */
#include "platform/system_library.h"

#include <dlfcn.h>

#include "platform/program_directory.h"

namespace pixtra::platform {

void* OpenSystemLibrary(const char* soname, std::string& error) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) error = std::string(soname) + " nicht ladbar: " + ::dlerror();
  return library;
}

void* SystemLibraryFunction(void* library, const char* soname, const char* name,
                            std::string& error) {
  void* function = library ? ::dlsym(library, name) : nullptr;
  // Keeps an earlier message, so a library that failed to load is not reported as a missing
  // function.
  if (!function && error.empty()) error = std::string(name) + " fehlt in " + soname;
  return function;
}

const void* LoadProgramModule(const char* file, const char* entry, int abi, std::string& error) {
  const std::filesystem::path folder = ProgramDirectory();
  error.clear();
  for (const std::filesystem::path& dir : {folder, folder / ".." / "bin"}) {
    const std::string path = (dir / file).string();
    // Bound lazily: a module brings the C++ library, whose thousands of
    // functions a run mostly never calls.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      if (error.empty()) error = ::dlerror();
      continue;
    }
    using Entry = const void* (*)();
    auto get = reinterpret_cast<Entry>(::dlsym(handle, entry));
    const void* table = get ? get() : nullptr;
    // The table starts with an int, its ABI number. The handle stays open, because the table lies
    // inside the module.
    if (table && *static_cast<const int*>(table) == abi) return table;
    ::dlclose(handle);
    error = get ? path + ": falsche Version" : std::string(entry) + " fehlt in " + path;
  }
  return nullptr;
}

}  // namespace pixtra::platform
