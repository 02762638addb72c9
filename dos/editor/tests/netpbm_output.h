#pragma once
// Runs one netpbm converter on a file and returns what it writes to standard
// output; nullopt when it cannot be started or fails.

#include <cstdio>
#include <optional>
#include <string>

namespace pixtra::editor::test {

inline std::optional<std::string> NetpbmOutput(const std::string& program,
                                               const std::string& file) {
  const std::string command = program + " '" + file + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace pixtra::editor::test
