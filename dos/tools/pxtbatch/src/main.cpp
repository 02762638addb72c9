// pxtbatch: every DAT raster file of a directory through one chain of
// clean-up, thinning, vectorisation and conversion, answered once on a text
// screen.

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/program_boundary.h"
#include "platform/program_directory.h"
#include "pxtbatch/batch_run.h"
#include "raster/vectoriser_bitmap.h"

namespace {

const char* const kUsage =
    "Usage: pxtbatch\n"
    "\n"
    "Runs every DAT raster file of a directory through one chain: clean-up (filter),\n"
    "thinning (skelett), vectorisation (trace) and conversion (convert). It asks for\n"
    "the directories, the steps and their settings once on a text screen, keeps the\n"
    "answers in pxtbatch.opt for the next run, and then works through the files.\n"
    "It takes no arguments; --help prints this text.\n";

}  // namespace

// Looks for a help switch in any position before the console is created, so the help text needs no
// text screen. Other arguments are ignored.
static int Run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  pixtra::platform::TerminalConsole console;
  // The environment and the lambda only refer to the console, so it must be declared first and
  // outlive the batch; both hold here because RunBatch returns before Run does.
  pixtra::pxtbatch::BatchEnvironment env{
      console, pixtra::platform::ProgramDirectory(),
      [&console](const std::filesystem::path& dat, const std::filesystem::path& bitmap) {
        pixtra::raster::DatConversionResult r =
            pixtra::raster::DatToVectoriserBitmap(dat.string(), bitmap.string());
        // The message is printed here because the batch receives only the code and ends with it
        // without explaining further.
        if (r.exitCode != 0) console.Print(r.message);
        return r.exitCode;
      }};
  return pixtra::pxtbatch::RunBatch(env);
}

int main(int argc, char** argv) {
  return pixtra::platform::RunAtBoundary("pxtbatch", 1, [&] { return Run(argc, argv); });
}
