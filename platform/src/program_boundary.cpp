/*
 * Runs a program's body and turns an escaping exception into a line on stderr and the failure
 * code; bad_alloc comes first because it is itself a std::exception.
 */
#include "platform/program_boundary.h"

#include <cstdio>
#include <exception>
#include <new>

namespace pixtra::platform {

int RunAtBoundary(const char* program, int failure, const std::function<int()>& body,
                  const char* outOfMemory) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: %s\n", program, outOfMemory);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unerwarteter Fehler\n", program);
  }
  return failure;
}

}  // namespace pixtra::platform
