/*
 * Returns the running program's path with symbolic links resolved, or an empty string on failure.
 */
#include "platform/win/module.h"

#include <filesystem>
#include <system_error>

namespace pixtra::win {

std::string GetModuleFileName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

}  // namespace pixtra::win
