#include "platform/system_library.h"

#include <dlfcn.h>

namespace pixtra::platform {

void* OpenSystemLibrary(const char* soname, std::string& error) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) error = std::string(soname) + " nicht ladbar: " + ::dlerror();
  return library;
}

void* SystemLibraryFunction(void* library, const char* soname, const char* name,
                            std::string& error) {
  void* function = library ? ::dlsym(library, name) : nullptr;
  if (!function && error.empty()) error = std::string(name) + " fehlt in " + soname;
  return function;
}

}  // namespace pixtra::platform
