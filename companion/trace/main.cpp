// trace BITMAP VAF OPTIONS: vectorises a 2-bit input bitmap into a VAF file,
// steered by an options file, and logs the run as trace.err beside the VAF file.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/interrupt.h"
#include "platform/program_boundary.h"
#include "platform/safe_file.h"
#include "platform/work_directory.h"
#include "raster/resolution.h"

#include "vectoriser/engine_state.h"
#include "vectoriser/terminal_front_end.h"
#include "vectoriser/vectoriser_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitDone = 0;
constexpr int kExitFatal = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWriteFailed = 3;
constexpr const char* kWorkPrefix = "pixtra-trace";

// The engine marks the pixels it has traced in its input file whenever its row window
// moves. Working on a private copy keeps the caller's bitmap as it was, so a second run
// on it traces the same drawing; with WRITECACHE YES the marked copy replaces it.
class WorkingCopy {
 public:
  explicit WorkingCopy(const fs::path& original) : original_(original), work_(kWorkPrefix) {
    if (work_.path().empty()) {
      message_ = work_.message();
      return;
    }
    std::error_code ec;
    fs::copy_file(original, work_.path() / "bitmap.bmp", ec);
    if (ec) {
      // A bitmap that is not there is the engine's to report (BITERR).
      if (fs::exists(original)) {
        message_ = "Arbeitskopie von " + original.string() + " in " + work_.path().string() + ": " +
                   pixtra::platform::SystemErrorPhrase(ec.value());
      }
      return;
    }
    copy_ = work_.path() / "bitmap.bmp";
    ReplaceImplausibleResolution();
  }
  // Warnings about the bitmap (an implausible resolution replaced).
  const std::vector<std::string>& warnings() const { return warnings_; }
  // Why the copy could not be made; empty when it was (or the bitmap is missing).
  const std::string& message() const { return message_; }
  // The file the engine works on: the copy, or the original when there is none to copy.
  fs::path path() const { return copy_.empty() ? original_ : copy_; }
  // Puts the marked pixels into the original.
  bool WriteBack() {
    if (copy_.empty()) return true;
    std::error_code ec;
    fs::copy_file(copy_, original_, fs::copy_options::overwrite_existing, ec);
    return !ec;
  }

 private:
  // A resolution from a damaged or hostile header would make the drawing
  // microscopic or kilometres wide; the copy gets 300 dpi instead.
  void ReplaceImplausibleResolution() {
    std::fstream f(copy_, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[46] = {};
    if (!f.read(reinterpret_cast<char*>(head), sizeof head) || head[0] != 'B' || head[1] != 'M') {
      return;
    }
    for (int offset : {38, 42}) {
      int32_t ppm =
          static_cast<int32_t>(head[offset] | head[offset + 1] << 8 | head[offset + 2] << 16 |
                               static_cast<uint32_t>(head[offset + 3]) << 24);
      if (ppm == 0 || pixtra::raster::PlausibleResolution(ppm)) continue;
      warnings_.push_back("unglaubwuerdige Aufloesung " + std::to_string(ppm) +
                          " Pixel pro Meter, es gelten 300 dpi");
      const uint32_t fixed = pixtra::raster::kDefaultPixelsPerMetre;
      unsigned char bytes[4] = {
          static_cast<unsigned char>(fixed), static_cast<unsigned char>(fixed >> 8),
          static_cast<unsigned char>(fixed >> 16), static_cast<unsigned char>(fixed >> 24)};
      f.seekp(offset);
      f.write(reinterpret_cast<const char*>(bytes), 4);
    }
  }

  fs::path original_;
  pixtra::platform::WorkDirectory work_;
  fs::path copy_;
  std::string message_;
  std::vector<std::string> warnings_;
};

// An options file that exists but is no readable file would silently mean
// the built-in values: that is refused.
std::string OptionsFileProblem(const fs::path& options) {
  struct stat st {};
  if (::stat(options.c_str(), &st) != 0) return {};  // missing: the built-in values
  if (S_ISDIR(st.st_mode)) return options.string() + ": ist ein Verzeichnis";
  if (std::FILE* f = std::fopen(options.c_str(), "r")) {
    std::fclose(f);
    return {};
  }
  return options.string() + ": " + pixtra::platform::SystemErrorPhrase(errno);
}

void PrintHelp(std::FILE* out) {
  std::fputs(
      "Usage: trace BITMAP VAF OPTIONS\n"
      "\n"
      "Vectorises BITMAP, a 2-bit-per-pixel BMP as written by 'pixtra prepare', into the\n"
      "VAF vector file VAF, with the tracing parameters of the options file OPTIONS\n"
      "(one 'KEY value' per line; a missing file means the built-in values).\n"
      "OPT_DTP_VEK YES selects outline tracing, otherwise centre lines are traced.\n"
      "\n"
      "The run log is written as trace.err in the directory of VAF. Progress goes to\n"
      "stderr; Ctrl-C (or SIGTERM) stops after the current row and keeps a complete\n"
      "VAF file of what was traced so far.\n"
      "BITMAP is left as it is; with WRITECACHE YES the pixels the run marked as\n"
      "traced are written back into it.\n"
      "\n"
      "Exit status: 0 the run completed, 1 the run failed (the message is on stderr\n"
      "and in the log), 2 wrong arguments, 3 the VAF file could not be written\n"
      "completely (an existing file is kept), 130 the run was stopped by Ctrl-C or\n"
      "SIGTERM (the VAF file holds what was traced until then).\n",
      out);
}

int Run(int argc, char** argv) {
  using namespace pixtra::vectoriser;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp(stdout);
    return kExitDone;
  }
  if (argc != 4) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  if (std::string problem = OptionsFileProblem(argv[3]); !problem.empty()) {
    std::fprintf(stderr, "trace: Optionendatei %s\n", problem.c_str());
    return kExitUsage;
  }
  pixtra::platform::CatchInterrupts();
  pixtra::platform::RemoveStaleWork(kWorkPrefix);
  WorkingCopy bitmap(argv[1]);
  if (!bitmap.message().empty()) {
    // Working on the caller's bitmap would mark it for the next run.
    std::fprintf(stderr, "trace: %s\n", bitmap.message().c_str());
    return kExitFatal;
  }
  for (const std::string& w : bitmap.warnings()) {
    std::fprintf(stderr, "trace: Warnung: %s: %s\n", argv[1], w.c_str());
  }
  VectoriserPaths paths;
  paths.image = bitmap.path();
  paths.vectorFile = argv[2];
  paths.options = argv[3];
  paths.log = paths.vectorFile.parent_path() / "trace.err";

  EngineState engine;
  TerminalFrontEnd frontEnd(stderr, ::isatty(STDERR_FILENO) != 0);
  frontEnd.SetCancelSource(pixtra::platform::InterruptFlag());
  RunOutcome outcome = RunVectoriser(engine, paths, frontEnd);
  for (const std::string& w : outcome.optionWarnings) {
    std::fprintf(stderr, "trace: Warnung: %s: %s\n", argv[3], w.c_str());
  }
  if (!outcome.fatal && engine.options.writecache && !bitmap.WriteBack()) {
    std::fprintf(stderr, "trace: %s: the marks could not be written back\n", argv[1]);
  }
  if (outcome.fatal) {
    if (!outcome.problem.empty()) std::fprintf(stderr, "trace: %s\n", outcome.problem.c_str());
    return kExitFatal;
  }
  if (!outcome.problem.empty() && !outcome.vafWriteFailed) {
    std::fprintf(stderr, "trace: Warnung: %s\n", outcome.problem.c_str());
  }
  if (outcome.vafWriteFailed) {
    std::fprintf(stderr, "trace: %s: the VAF file could not be written completely (%s)\n",
                 paths.vectorFile.c_str(),
                 outcome.problem.empty() ? "Schreibfehler" : outcome.problem.c_str());
    return kExitWriteFailed;
  }
  const RunCounters& c = engine.vaf.counters();
  std::fprintf(stderr, "trace: %s%s: %d lines, %d arcs, %d Beziers, %d objects\n",
               paths.vectorFile.c_str(), outcome.cancelled ? " (abgebrochen)" : "", c.lineCount,
               c.arcCount, c.bezierCount, c.objectCount);
  return outcome.cancelled ? pixtra::platform::kExitInterrupted : kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  return pixtra::platform::RunAtBoundary("trace", kExitFatal, [&] { return Run(argc, argv); });
}
