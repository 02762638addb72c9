// trace BITMAP VAF OPTIONS: vectorises a 2-bit input bitmap into a VAF file,
// steered by an options file, and logs the run as trace.err beside the VAF file.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "vectoriser/engine_state.h"
#include "vectoriser/terminal_front_end.h"
#include "vectoriser/vectoriser_run.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFatal = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWriteFailed = 3;

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) { gInterrupted = 1; }

// The engine marks the pixels it has traced in its input file whenever its row window
// moves. Working on a private copy keeps the caller's bitmap as it was, so a second run
// on it traces the same drawing; with WRITECACHE YES the marked copy replaces it.
class WorkingCopy {
 public:
  explicit WorkingCopy(const std::filesystem::path& original) : original_(original) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pixtra-trace-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return;
    ::close(fd);
    std::error_code ec;
    std::filesystem::copy_file(original, pattern, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) {
      std::filesystem::remove(pattern, ec);
      return;
    }
    copy_ = pattern;
  }
  ~WorkingCopy() {
    std::error_code ec;
    if (!copy_.empty()) std::filesystem::remove(copy_, ec);
  }
  // The file the engine works on: the copy, or the original when no copy could be made.
  std::filesystem::path path() const { return copy_.empty() ? original_ : copy_; }
  // Puts the marked pixels into the original.
  bool WriteBack() {
    if (copy_.empty()) return true;
    std::error_code ec;
    std::filesystem::copy_file(copy_, original_, std::filesystem::copy_options::overwrite_existing,
                               ec);
    return !ec;
  }

 private:
  std::filesystem::path original_;
  std::filesystem::path copy_;
};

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
      "stderr; Ctrl-C stops after the current row and keeps a complete VAF file.\n"
      "BITMAP is left as it is; with WRITECACHE YES the pixels the run marked as\n"
      "traced are written back into it.\n"
      "\n"
      "Exit status: 0 the run completed (also when stopped), 1 the run failed (the\n"
      "message is on stderr and in the log), 2 wrong arguments, 3 the VAF file could\n"
      "not be written completely (an existing file is kept).\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pixtra::vectoriser;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp(stdout);
    return kExitDone;
  }
  if (argc != 4) {
    PrintHelp(stderr);
    return kExitUsage;
  }
  WorkingCopy bitmap(argv[1]);
  VectoriserPaths paths;
  paths.image = bitmap.path();
  paths.vectorFile = argv[2];
  paths.options = argv[3];
  paths.log = paths.vectorFile.parent_path() / "trace.err";

  struct sigaction interrupt {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  sigaction(SIGINT, &interrupt, nullptr);

  EngineState engine;
  TerminalFrontEnd frontEnd(stderr, ::isatty(STDERR_FILENO) != 0);
  frontEnd.SetCancelSource(&gInterrupted);
  RunOutcome outcome = RunVectoriser(engine, paths, frontEnd);
  if (!outcome.fatal && engine.options.writecache && !bitmap.WriteBack()) {
    std::fprintf(stderr, "trace: %s: the marks could not be written back\n", argv[1]);
  }
  if (outcome.fatal) return kExitFatal;
  if (outcome.vafWriteFailed) {
    std::fprintf(stderr, "trace: %s: the VAF file could not be written completely (disk full?)\n",
                 paths.vectorFile.c_str());
    return kExitWriteFailed;
  }
  const RunCounters& c = engine.vaf.counters();
  std::fprintf(stderr, "trace: %s%s: %d lines, %d arcs, %d Beziers, %d objects\n",
               paths.vectorFile.c_str(), outcome.cancelled ? " (abgebrochen)" : "", c.lineCount,
               c.arcCount, c.bezierCount, c.objectCount);
  return kExitDone;
}
