// convert CODE SOURCE TARGET [-s:SETTINGS]
// The suite's vector converter; exit status 0 on success. Ctrl-C (SIGINT)
// stops it without leaving a partial target.

#include <cstdio>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "platform/interrupt.h"
#include "platform/program_boundary.h"

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitFailed = 2;
constexpr int kExitAborted = 130;

void Usage() {
  std::fprintf(stderr,
               "Aufruf: convert CODE QUELLE ZIEL [-s:EINSTELLUNGEN]\n"
               "  CODE: Buchstabe des Quellformats und des Zielformats, z.B. VD\n"
               "  Quellen: V VAF, G GEM-Metadatei, W Windows-Metadatei, P HPGL, D DXF, E EPS\n"
               "  Ziele:   dieselben, dazu R Gerber, B Windows-3.0-BMP, S SVG, F PDF\n");
}

}  // namespace

static int Run(int argc, char** argv) {
  using namespace pixtra::convert;
  std::vector<std::string> positional;
  std::string settingsPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("-s:", 0) == 0 || arg.rfind("-S:", 0) == 0) {
      settingsPath = arg.substr(3);
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) {
    Usage();
    return kExitUsage;
  }
  Result<ConversionCode> code = ParseCode(positional[0]);
  if (!code.ok()) {
    std::fprintf(stderr, "convert: %s\n", code.message().c_str());
    return kExitUsage;
  }

  ConvertJob job;
  job.code = code.value();
  job.source = positional[1];
  job.target = positional[2];
  if (!settingsPath.empty()) {
    SettingsRead read = ReadSettingsFile(settingsPath);
    for (const std::string& w : read.warnings) std::fprintf(stderr, "convert: %s\n", w.c_str());
    job.settings = read.settings;
  }
  // The first signal stops the conversion at its next check; a second one,
  // should a library loop never get there, ends the program at once.
  pixtra::platform::CatchInterrupts();
  job.cancel = pixtra::platform::InterruptFlag();
  std::vector<std::string> warnings;
  job.warnings = &warnings;

  Status status = RunConversion(job);
  for (const std::string& w : warnings) std::fprintf(stderr, "convert: Warnung: %s\n", w.c_str());
  if (!status.ok()) {
    std::fprintf(stderr, "convert: %s\n", status.message().c_str());
    return pixtra::platform::Interrupted() ? kExitAborted : kExitFailed;
  }
  if (pixtra::platform::Interrupted()) {
    std::fprintf(stderr, "convert: Abgebrochen\n");
    return kExitAborted;
  }
  return 0;
}

int main(int argc, char** argv) {
  return pixtra::platform::RunAtBoundary("convert", kExitFailed, [&] { return Run(argc, argv); });
}
