#pragma once
// KERNEL's module file name: the full path of the running program.

#include <string>

namespace pixtra::win {

// The program file, links resolved; empty when the system cannot say.
std::string GetModuleFileName();

}  // namespace pixtra::win
