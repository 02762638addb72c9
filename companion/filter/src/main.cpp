// filter N FILE.DAT: raster operation N (1 to 9) on a DAT raster file, in
// place. Without arguments it asks which filter and works on move.dat.

#include <cstdio>
#include <string>
#include <vector>

#include "filter/filter_run.h"
#include "platform/interrupt.h"
#include "platform/program_boundary.h"

static int Run(int argc, char** argv) {
  // Stopped by Ctrl-C or SIGTERM, the file stays as it was (status 130).
  pixtra::platform::CatchInterrupts();
  return pixtra::filter::RunFilter(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                                   stdin, stdout, stderr);
}

int main(int argc, char** argv) {
  return pixtra::platform::RunAtBoundary("filter", pixtra::filter::kExitFailure, [&] { return Run(argc, argv); });
}
