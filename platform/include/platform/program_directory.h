#pragma once
// Where the suite's programs live. The suite is installed as one program
// directory; every program finds its companions next to itself.

#include <filesystem>
#include <string>

namespace pixtra::platform {

// Directory of the running executable, symbolic links resolved.
// Empty when the system cannot say (no /proc).
std::filesystem::path ProgramDirectory();

// Full path of companion program `name` ("trace", "convert", ...) next to
// the running executable; `name` alone when the directory is unknown.
std::filesystem::path CompanionPath(const std::string& name);

}  // namespace pixtra::platform
