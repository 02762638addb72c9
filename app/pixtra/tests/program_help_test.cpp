// --help of the suite's programs: usage on standard output, status 0, and
// nothing else done: no file made, no screen drawn.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/program_start.h"
#include "testsupport/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using pixtra::platform::RunProgram;

// Runs each program in an empty working directory while its output is captured in the parent
// directory, so the log does not count as a file the program made.
TEST(ProgramHelp, PrintsUsageExitsZeroAndTouchesNothing) {
  struct Row {
    const char* program;
    const char* arg;
    const char* text;  // in the usage
  };
  // The text expected for -h differs from that for --help in the first two programs, so the two
  // rows together check both spellings and two places in the usage.
  const Row rows[] = {
      {"skelett", "--help", "SKELETT [<rasterfile.DAT>]"}, {"skelett", "-h", "move.skl"},
      {"pxtbatch", "--help", "Usage: pxtbatch"},           {"pxtbatch", "-h", "pxtbatch.opt"},
      {"filter", "--help", "filter N DATEI.DAT"},          {"trace", "--help", "trace BITMAP"},
      {"convert", "--help", "convert CODE QUELLE ZIEL"},   {"pixtra", "--help", "vectorise"},
  };
  const fs::path dir = fs::temp_directory_path() / ("pixtra-help-" + std::to_string(::getpid()));
  for (const Row& r : rows) {
    // Each row starts with a fresh directory; a file left by one program would otherwise be blamed
    // on the next.
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    const pixtra::platform::ProgramResult result = RunProgram(
        {fs::path(PIXTRA_BIN_DIR) / r.program, {r.arg}, dir / "work", dir / "out", true});
    const std::string out = pixtra::testsupport::ReadText(dir / "out");
    EXPECT_EQ(result.exitCode, 0) << r.program << " " << r.arg << ":\n" << out;
    EXPECT_NE(out.find(r.text), std::string::npos) << r.program << ":\n" << out;
    // Terminal control sequences begin with the escape character, so its absence shows that plain
    // text was printed.
    EXPECT_EQ(out.find('\033'), std::string::npos) << r.program << " drew a screen";
    EXPECT_TRUE(fs::is_empty(dir / "work")) << r.program << " made a file";
  }
  fs::remove_all(dir);
}

}  // namespace
