#pragma once
// KERNEL's dynamic libraries: a library is loaded by its Windows name
// ("bwcc.dll", "name.dlv"), which stands for the shared object
// "lib<name>.so" in the program's directory, and asked for its entries by name.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace pixtra::win {

class Library {
 public:
  // Loads from `directory` (the program's directory when empty); nothing
  // when the file is missing or is no library of this system, with the
  // loader's reason in `why` when given.
  static std::unique_ptr<Library> Load(std::string_view windowsName,
                                       const std::filesystem::path& directory = {},
                                       std::string* why = nullptr);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // GetProcAddress: null when the library has no such entry.
  void* Proc(const char* name) const;

  // The host file a Windows library name stands for: "bwcc.dll" -> "libbwcc.so".
  static std::string HostFileName(std::string_view windowsName);

 private:
  explicit Library(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace pixtra::win
