#pragma once
// The outermost frame of a command-line program: whatever escapes its body
// (memory above all) ends with "PROGRAM: reason" on standard error and the
// program's failure status, never with an abort and a core file.

#include <functional>

namespace pixtra::platform {

// Runs `body` and returns its status; `failure` when an exception escapes it.
// `outOfMemory` is the reason printed for std::bad_alloc.
int RunAtBoundary(const char* program, int failure, const std::function<int()>& body,
                  const char* outOfMemory = "nicht genug Speicher");

}  // namespace pixtra::platform
