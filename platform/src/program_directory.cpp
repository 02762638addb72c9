#include "platform/program_directory.h"

#include <system_error>

namespace pixtra::platform {

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  // /proc/self/exe is already the target of every link the program was started through.
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::filesystem::path CompanionPath(const std::string& name) {
  std::filesystem::path dir = ProgramDirectory();
  if (dir.empty()) return name;
  return dir / name;
}

}  // namespace pixtra::platform
