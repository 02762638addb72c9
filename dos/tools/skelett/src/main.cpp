// skelett [FILE.DAT]: thins a DAT raster file in place; without a file name
// it copies move.dat to move.skl and thins that.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/program_boundary.h"
#include "skelett/skelett_run.h"

static int Run(int argc, char** argv) {
  using namespace pixtra::skelett;
  SkelettOptions options;
  options.programPath = argc > 0 ? argv[0] : "skelett";
  if (const char* memory = std::getenv(kFreeMemoryVariable)) {
    char* end = nullptr;
    const long long bytes = std::strtoll(memory, &end, 10);
    if (end != memory && *end == '\0' && bytes >= 0) options.freeMemory = bytes;
  }
  pixtra::platform::CatchInterrupts();
  return RunSkelett(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), options,
                    stdout, stderr);
}

int main(int argc, char** argv) {
  return pixtra::platform::RunAtBoundary("skelett", pixtra::skelett::kExitFailure, [&] { return Run(argc, argv); });
}
