// The filter companion: every operation on a DAT file equals the engine on
// its rows, the file keeps its header, bad input leaves it alone.

#include "filter/filter_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <thread>

#include "platform/program_start.h"
#include "raster/dat_file.h"
#include "raster/raster_operation.h"
#include "test_files.h"
#include "testsupport/file_bytes.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/spawned_program.h"

namespace pixtra::filter {
namespace {

namespace fs = std::filesystem;

using raster::testing::ReadBytes;
using raster::testing::WriteBytes;

// Header with odd reserved bytes, random blobs and dots, random padding bits.
std::vector<uint8_t> MakeDat(uint16_t width, uint16_t height, unsigned seed) {
  auto header = raster::EncodeDatHeader({width, height, 300, 200});
  std::vector<uint8_t> bytes(header.begin(), header.end());
  // A nonzero byte inside the header makes the whole-file comparisons in the tests notice a header
  // that was not carried over byte for byte.
  bytes[20] = 0x42;
  const std::size_t bpr = raster::DatBytesPerRow(width);
  std::mt19937 rng(seed);
  // Set bits are white, so the rows start blank and the loop below clears bits to draw ink.
  std::vector<uint8_t> rows(bpr * height, 0xFF);
  std::bernoulli_distribution dot(0.05);
  for (int y = 0; y < height; ++y) {
    // Runs over whole bytes rather than stopping at `width`, so the bits past the row's end hold
    // ink too and an operation has something to turn white there.
    for (int x = 0; x < int(bpr * 8); ++x) {
      // Cells of 6 by 5 pixels, inked along every third diagonal: x = 12, y = 5 gives 2 + 1 = 3,
      // which is ink; x = 6, y = 0 gives 1, which is not.
      const bool blob = ((x / 6) + (y / 5)) % 3 == 0;
      // The inequality acts as exclusive or: a dot is a white hole inside a blob and a black speck
      // outside it. The leftmost pixel is the high bit, so x = 10 clears 0x20 in the row's second
      // byte.
      if (blob != dot(rng)) rows[y * bpr + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
    }
  }
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

// The expected file for an operation. `dat` is a copy that the engine changes in place behind the
// 64 header bytes, so the header and any bytes after the rows come back untouched. It must hold a
// full header and all its rows.
std::vector<uint8_t> EngineResult(int op, std::vector<uint8_t> dat) {
  const raster::DatHeader h = raster::ParseDatHeader(std::span<const uint8_t, 64>(dat.data(), 64));
  raster::RasterState state;
  EXPECT_TRUE(raster::RunRasterOperation(
      op, raster::RasterRows{dat.data() + 64, h.width, h.height, raster::DatBytesPerRow(h.width)},
      state));
  return dat;
}

class FilterTest : public ::testing::Test {
 protected:
  struct Result {
    int exitCode;
    std::string out, err;
  };
  // Runs the filter inside the test process, with memory streams in place of the terminal and
  // `dir_` as the current directory, so that relative names and the default work file are found
  // there.
  Result Filter(const std::vector<std::string>& args, const std::string& input = "") {
    char *outText = nullptr, *errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    std::string inputCopy = input + " ";  // fmemopen wants a non-empty buffer
    std::FILE* in = fmemopen(inputCopy.data(), input.size(), "r");
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    Result r{RunFilter(args, in, out, err), "", ""};
    // The current directory belongs to the whole process, so it is put back before anything else
    // runs.
    fs::current_path(previous);
    std::fclose(in);
    // A memory stream's text pointer and size are only valid after a flush or close, so both
    // streams are closed before the strings are copied; the buffers are then ours to free.
    std::fclose(out);
    std::fclose(err);
    r.out.assign(outText, outSize);
    r.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return r;
  }
  // Counts every entry, so a temporary file left beside the DAT file shows up as one too many.
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  raster::testing::TempDir temp_;
  // Initialised from `temp_`, so it has to stay declared after it.
  const fs::path dir_ = temp_.Path();
};

TEST_F(FilterTest, EveryOperationEqualsTheEngine) {
  // 45 is not a multiple of 8, so each row ends in padding bits.
  std::vector<uint8_t> dat = MakeDat(45, 23, 4);
  dat.push_back(0x99);  // bytes after the rows stay
  for (int op = 1; op <= 9; ++op) {
    const fs::path file = dir_ / "image.dat";
    WriteBytes(file, dat);
    const Result r = Filter({std::to_string(op), file.string()});
    ASSERT_EQ(r.exitCode, kExitSuccess) << r.err;
    const std::vector<uint8_t> expected = EngineResult(op, dat);
    EXPECT_EQ(ReadBytes(file), expected) << "op " << op;
    // Without this, an operation that did nothing in both the program and the engine would pass
    // the comparison above.
    EXPECT_NE(ReadBytes(file), dat) << "op " << op << " changed nothing";
    EXPECT_EQ(FilesInDir(), 1u);
  }
}

TEST_F(FilterTest, WithoutArgumentsAsksAndFiltersMoveDat) {
  const std::vector<uint8_t> dat = MakeDat(30, 12, 8);
  WriteBytes(dir_ / "move.dat", dat);
  const Result r = Filter({}, "7\n");
  ASSERT_EQ(r.exitCode, kExitSuccess) << r.err;
  EXPECT_NE(r.out.find("Welcher Filter (1-9)? "), std::string::npos);
  EXPECT_EQ(ReadBytes(dir_ / "move.dat"), EngineResult(7, dat));
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;                         // answer on the terminal
  // Without a value no file is written, and the directory must still be empty after the run.
  std::optional<std::vector<uint8_t>> file;  // move.dat / bad.dat content
  int exitCode;
  const char* message;
};

TEST_F(FilterTest, BadInputFailsAndLeavesTheFile) {
  std::vector<uint8_t> shortRows = MakeDat(64, 10, 1);
  shortRows.pop_back();
  const std::vector<BadCase> cases = {
      {"missing file", {"1", "bad.dat"}, "", std::nullopt, kExitFailure, "nicht öffnen"},
      {"short header",
       {"2", "bad.dat"},
       "",
       std::vector<uint8_t>(40, 0),
       kExitFailure,
       "Kopf zu kurz"},
      {"short rows", {"3", "bad.dat"}, "", shortRows, kExitFailure, "ist zu kurz"},
      {"unknown filter", {"0", "bad.dat"}, "", MakeDat(8, 8, 1), kExitUsage, "Unbekannter Filter"},
      {"too many", {"1", "bad.dat", "x"}, "", MakeDat(8, 8, 1), kExitUsage, "Aufruf: filter"},
      {"no answer", {}, "", MakeDat(8, 8, 1), kExitUsage, "Kein Filter"},
      {"bad answer", {}, "x\n", MakeDat(8, 8, 1), kExitUsage, "Unbekannter Filter: x"},
  };
  for (const BadCase& c : cases) {
    // Each case starts from an empty directory, or the previous case's file would spoil the count
    // at the end.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path file = dir_ / (c.args.empty() ? "move.dat" : "bad.dat");
    if (c.file) WriteBytes(file, *c.file);
    const Result r = Filter(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    if (c.file) {
      EXPECT_EQ(ReadBytes(file), *c.file) << c.name;
    }
    EXPECT_EQ(FilesInDir(), c.file ? 1u : 0u) << c.name;
  }
}

TEST_F(FilterTest, ProgramRunsAsTheBatchDriverStartsIt) {
  const std::vector<uint8_t> dat = MakeDat(50, 20, 3);
  WriteBytes(dir_ / "move.dat", dat);
  platform::ProgramStart start;
  start.program = fs::path(PIXTRA_BIN_DIR) / "filter";
  start.args = {"4", "move.dat"};
  start.directory = dir_;
  start.outputFile = dir_ / "out.txt";
  start.noInput = true;
  // The file name is relative, so this also depends on the program being started in
  // `start.directory`.
  const platform::ProgramResult result = platform::RunProgram(start);
  ASSERT_TRUE(result.started) << result.message;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir_ / "move.dat"), EngineResult(4, dat));
}

}  // namespace
}  // namespace pixtra::filter

namespace pixtra::filter {
namespace {

// Ctrl-C and SIGTERM alike stop the filter with status 130: the file stays
// as it was and no temporary file is left beside it.
TEST(FilterSignals, InterruptsLeaveTheFileAsItWas) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    testsupport::ScratchDir dir;
    // At least 750 bytes a row, about 4.5 million in all, to keep the filter busy until the signal
    // arrives.
    const uint16_t side = 6000;
    auto header = raster::EncodeDatHeader({side, side, 300, 300});
    std::vector<uint8_t> dat(header.begin(), header.end());
    dat.resize(dat.size() + raster::DatBytesPerRow(side) * side, 0x00);  // all black
    WriteBytes(dir / "big.dat", dat);
    testsupport::SpawnedProgram run(fs::path(PIXTRA_BIN_DIR) / "filter", {"8", "big.dat"},
                                    {{}, false, dir.path(), dir / "out.txt", dir / "err.txt"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run.Signal(signal);
    const int status = run.Wait();
    // Skipping returns from the whole test, so if this happens for SIGINT the SIGTERM round is not
    // run either.
    if (status == 0) GTEST_SKIP() << "the filter ended before the signal came";
    // 130 is 128 + 2, the shell's status for SIGINT; the program reports the same number for
    // SIGTERM.
    EXPECT_EQ(status, 130) << testsupport::ReadText(dir / "err.txt");
    EXPECT_TRUE(ReadBytes(dir / "big.dat") == dat);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.dat", "err.txt", "out.txt"}));
  }
}

}  // namespace
}  // namespace pixtra::filter
