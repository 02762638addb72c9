/*
 * Loads program libraries by their Windows names through dlopen. Load turns the name into a host
 * file name, looks in the given directory or else the program's own, and returns an owner whose
 * destructor closes the library. Pointers obtained from Proc must not be used after that.
 */
#include "platform/win/library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

#include "platform/program_directory.h"

namespace pixtra::win {

std::string Library::HostFileName(std::string_view windowsName) {
  // Only the last extension goes: "Effects.DLL" becomes "libeffects.so", and "a.b.dll" becomes
  // "liba.b.so".
  std::string stem(windowsName.substr(0, windowsName.rfind('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "lib" + stem + ".so";
}

std::unique_ptr<Library> Library::Load(std::string_view windowsName,
                                       const std::filesystem::path& directory, std::string* why) {
  std::filesystem::path dir = directory.empty() ? platform::ProgramDirectory() : directory;
  // A full path, so the loader never searches elsewhere for our libraries.
  std::filesystem::path file = std::filesystem::absolute(dir / HostFileName(windowsName));
  // RTLD_NOW makes unresolved functions fail here instead of at their first call.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (why) {
      const char* error = ::dlerror();
      *why = error ? error : file.string();
    }
    return nullptr;
  }
  return std::unique_ptr<Library>(new Library(handle));
}

Library::~Library() { ::dlclose(handle_); }

void* Library::Proc(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace pixtra::win
