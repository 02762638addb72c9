// skelett: the thinning of DAT files in memory and in strips against the
// raster engine's thinning, its report, and its answers to bad input.

#include "skelett/skelett_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <thread>

#include "platform/program_start.h"
#include "raster/dat_file.h"
#include "raster/raster_operation.h"
#include "test_files.h"
#include "testsupport/file_bytes.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/spawned_program.h"

namespace pixtra::skelett {
namespace {

namespace fs = std::filesystem;

using raster::testing::ReadBytes;
using raster::testing::WriteBytes;

// A DAT file: header (reserved bytes as given) and rows of random filled
// shapes; the bits beyond the width are random too.
std::vector<uint8_t> MakeDat(uint16_t width, uint16_t height, unsigned seed,
                             bool thickShapes = true) {
  // 64 header bytes come first, then the rows. EngineThinning and the tests that patch single
  // pixels rely on that offset of 64.
  auto header = raster::EncodeDatHeader({width, height, 300, 300});
  std::vector<uint8_t> bytes(header.begin(), header.end());
  const std::size_t bpr = raster::DatBytesPerRow(width);
  // A set bit is white and a cleared bit is black, so the sheet starts all white and the shapes
  // are made by clearing bits.
  std::vector<uint8_t> rows(bpr * height, 0xFF);
  // A fixed seed makes the same image on every run, so a failing size can be reproduced.
  std::mt19937 rng(seed);
  // Images of height 0 must pass false here: ys(0, height - 1) would then get the range 0 to -1,
  // which the distribution does not allow.
  if (thickShapes) {
    // xs reaches to the end of the stored row rather than to the width, so discs also land on the
    // bits beyond the width.
    std::uniform_int_distribution<int> xs(0, static_cast<int>(bpr * 8) - 1), ys(0, height - 1),
        rs(2, 12);
    // The number of discs grows with the area: 61 x 47 gives 2 + 2867 / 300 = 11. Small images
    // still get two.
    for (int i = 0; i < 2 + width * height / 300; ++i) {
      const int cx = xs(rng), cy = ys(rng), r = rs(rng);
      // The bounds clip the disc's box to the image, so a centre near an edge leaves a cut-off
      // disc and no write outside the rows.
      for (int y = std::max(0, cy - r); y <= std::min<int>(height - 1, cy + r); ++y) {
        for (int x = std::max(0, cx - r); x <= std::min<int>(int(bpr * 8) - 1, cx + r); ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
            // The leftmost pixel is the highest bit of its byte. For x = 10 this is byte 1 with
            // mask 0x80 >> 2 = 0x20, so the byte is ANDed with 0xDF. Overlapping discs do no harm,
            // since clearing a bit twice changes nothing.
            rows[y * bpr + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
          }
        }
      }
    }
  }
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

// What the engine makes of the rows: the thinning with every stored bit a pixel.
std::vector<uint8_t> EngineThinning(std::vector<uint8_t> dat) {
  // The span has a fixed length of 64, so dat must hold at least a whole header.
  const raster::DatHeader h = raster::ParseDatHeader(std::span<const uint8_t, 64>(dat.data(), 64));
  const std::size_t bpr = raster::DatBytesPerRow(h.width);
  raster::RasterState state;
  // rows points into dat, the by-value copy, so the operation thins that copy in place and the
  // caller's bytes stay as they were. The width passed is bpr * 8 and not h.width, which makes the
  // bits beyond the width take part as pixels.
  raster::RasterRows rows{dat.data() + 64, bpr * 8, h.height, bpr};
  EXPECT_TRUE(raster::RunRasterOperation(8, rows, state));
  return dat;
}

// What one in-process run gives back: the exit code and everything written to the output stream.
struct SkelettRun {
  int exitCode = 0;
  std::string report;
};

// Calls RunSkelett directly, with a memory stream as its output. The tests choose between memory
// mode and strips through freeMemory.
SkelettRun RunInProcess(const std::vector<std::string>& args, std::optional<int64_t> freeMemory) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  SkelettOptions options;
  options.programPath = "skelett";
  options.freeMemory = freeMemory;
  SkelettRun run;
  run.exitCode = RunSkelett(args, options, out);
  // The stream must be closed before buffer and size are read, since open_memstream only brings
  // them up to date on a flush or close. The buffer then belongs to the caller, hence the free
  // below.
  std::fclose(out);
  run.report.assign(buffer, size);
  std::free(buffer);
  return run;
}

// Gives each test its own scratch directory. dir_ is initialised from temp_, so temp_ has to stay
// declared before it.
class SkelettTest : public ::testing::Test {
 protected:
  raster::testing::TempDir temp_;
  const fs::path dir_ = temp_.Path();
};

// Free memory that gives `rows` rows of capacity for the width.
int64_t MemoryForRows(int64_t rows, uint16_t width) { return (rows + 20) * std::max(width / 8, 1); }

// Runs each image at several capacities and expects the same bytes from all of them, so where the
// strips are cut must not show in the result. The sizes include a width below 8 pixels and an
// image of a single row.
TEST_F(SkelettTest, MemoryAndStripModesGiveTheEngineResult) {
  struct Size {
    uint16_t width, height;
  };
  for (const Size size : {Size{61, 47}, Size{8, 30}, Size{131, 9}, Size{3, 5}, Size{200, 1}}) {
    const std::vector<uint8_t> input = MakeDat(size.width, size.height, size.width * 7u);
    const std::vector<uint8_t> expected = EngineThinning(input);
    // Memory mode, then strips of one row, two rows, a few rows, all but one.
    for (int64_t capacity : {int64_t{100000}, int64_t{2}, int64_t{3}, int64_t{7},
                             int64_t{size.height} - 1, int64_t{-50}}) {
      // A capacity that holds the whole image would be memory mode again, which 100000 already
      // covers. For 3 x 5 this drops 7 and keeps 2, 3, 4 and -50; for 200 x 1 only 100000, 0 and
      // -50 remain.
      if (capacity >= size.height && capacity != 100000) continue;
      const fs::path file = dir_ / "image.dat";
      // The run thins the file in place, so each round has to write the input afresh.
      WriteBytes(file, input);
      const SkelettRun run = RunInProcess({file.string()}, MemoryForRows(capacity, size.width));
      ASSERT_EQ(run.exitCode, kExitSuccess) << run.report;
      EXPECT_EQ(ReadBytes(file), expected)
          << size.width << "x" << size.height << " capacity " << capacity;
      const bool strip = capacity < size.height;
      // The report shows which mode ran: a line starting with "C" for strips, a bare pass number
      // for memory mode. Without this check a run in the wrong mode would still pass on its bytes.
      EXPECT_NE(run.report.find(strip ? "\nC  0" : "\n   0 "), std::string::npos) << run.report;
    }
  }
}

TEST_F(SkelettTest, ReportLinesAndPassCount) {
  // A thin line: one cycle without change and the closing cycle.
  std::vector<uint8_t> dat = MakeDat(40, 5, 1, false);
  // Draws pixels 5 to 29 of row 2. A row of 40 pixels takes 5 bytes, so the row starts at 64 + 2 *
  // 5. The line is one pixel thick, so thinning has nothing to take away and the file must come
  // back unchanged.
  for (int x = 5; x < 30; ++x) dat[64 + 2 * 5 + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
  const fs::path file = dir_ / "thin.dat";
  WriteBytes(file, dat);
  // 4096 * 1024 bytes divided by 5 bytes per row is 838860 rows; less the 20 held back, that is
  // the 838840 lines expected in the report below.
  const SkelettRun run = RunInProcess({file.string()}, 4096 * 1024);
  ASSERT_EQ(run.exitCode, kExitSuccess);
  EXPECT_EQ(ReadBytes(file), dat);
  const std::string expectedHead =
      "\n\r   ---------------------------------------------------------------------"
      "\n\r   SKELETT skelett";
  // rfind with position 0 can only match at the very start, so this tests a prefix.
  EXPECT_EQ(run.report.rfind(expectedHead, 0), 0u) << run.report;
  for (const std::string& line :
       {"\n\r   Raster operation:          thinning\n\r\n\r   Reading image file:        " +
            file.string(),
        std::string("\n\r   Size of image: width  =       40 pixels"
                    "\n\r                  height =        5 pixels"
                    "\n\r   Puffering capability:      838840 lines,   4096 Kbyte\n\r"),
        std::string("\n   0 \r   1. . \r   1. : \r   2. . \r   2. : \n   2 passes ")}) {
    EXPECT_NE(run.report.find(line), std::string::npos) << "missing:\n"
                                                        << line << "\nin:\n"
                                                        << run.report;
  }
  EXPECT_NE(run.report.find(" Pixel per second\n"), std::string::npos);
}

TEST_F(SkelettTest, KeepsHeaderAndTrailingBytes) {
  std::vector<uint8_t> dat = MakeDat(30, 20, 5);
  // Marks the header bytes that carry no size with recognisable values, so that a header written
  // anew instead of kept would show. Byte 2 lies between the width in bytes 0 and 1 and the height
  // in bytes 4 and 5.
  for (std::size_t i = 14; i < 64; ++i) dat[i] = static_cast<uint8_t>(i);
  dat[2] = 0x55;
  // Taken before the extra byte is added, so the expected file is the header as given, the thinned
  // rows and then the same trailing byte.
  std::vector<uint8_t> expected = EngineThinning(dat);
  dat.push_back(0xAB);  // a file longer than the header says
  expected.push_back(0xAB);
  // 1 GiB holds all 20 rows at once; the second value is (4 + 20) * 3 = 72 bytes, which leaves
  // room for 4 rows and forces strips.
  for (int64_t memory : {int64_t{1} << 30, MemoryForRows(4, 30)}) {
    const fs::path file = dir_ / "keep.dat";
    WriteBytes(file, dat);
    ASSERT_EQ(RunInProcess({file.string()}, memory).exitCode, kExitSuccess);
    EXPECT_EQ(ReadBytes(file), expected);
  }
}

// One row of the bad input table: what to put on disk and the message that the report must
// contain.
struct BadInput {
  const char* name;
  std::vector<uint8_t> bytes;  // empty name: no file at all
  // False means that no file is written before the run. This sets the missing file apart from the
  // empty one, as both have no bytes.
  bool exists;
  const char* message;
};

TEST_F(SkelettTest, BadInputLeavesTheFileAndFails) {
  std::vector<uint8_t> shortRows = MakeDat(64, 30, 2);
  shortRows.resize(shortRows.size() - 3);
  std::vector<uint8_t> hugeHeader = MakeDat(8, 8, 2, false);
  // Sets width and height to 65535 while the file keeps the few rows of an 8 x 8 image, so the
  // header promises far more than can be read.
  hugeHeader[0] = hugeHeader[1] = hugeHeader[4] = hugeHeader[5] = 0xFF;
  const std::vector<BadInput> cases = {
      {"missing", {}, false, "\n Can't open image file "},
      {"short header", std::vector<uint8_t>(63, 0), true, "\n Seems not the right *.DAT file: "},
      {"empty", {}, true, "\n Seems not the right *.DAT file: "},
      {"short rows", shortRows, true, "\n\r Can't read enough byte from file"},
      {"65535 x 65535", hugeHeader, true, "\n\r Can't read enough byte from file"},
  };
  for (const BadInput& c : cases) {
    for (int64_t memory : {int64_t{1} << 30, MemoryForRows(5, 64)}) {
      const fs::path file = dir_ / "bad.dat";
      // The name is reused, so the file of the round before must go, or the missing case would
      // find one.
      fs::remove(file);
      if (c.exists) WriteBytes(file, c.bytes);
      const SkelettRun run = RunInProcess({file.string()}, memory);
      EXPECT_EQ(run.exitCode, kExitFailure) << c.name;
      EXPECT_NE(run.report.find(c.message), std::string::npos) << c.name << ":\n" << run.report;
      EXPECT_EQ(fs::exists(file), c.exists) << c.name;
      if (c.exists) {
        EXPECT_EQ(ReadBytes(file), c.bytes) << c.name;
      }
      // Counts the directory entries: only bad.dat itself may be there, or nothing if it was never
      // written.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
                c.exists ? 1 : 0)
          << c.name << ": no work file may stay behind";
    }
  }
}

TEST_F(SkelettTest, EmptyImageIsValid) {
  const fs::path file = dir_ / "empty.dat";
  const std::vector<uint8_t> dat = MakeDat(100, 0, 1, false);
  WriteBytes(file, dat);
  const SkelettRun run = RunInProcess({file.string()}, std::nullopt);
  EXPECT_EQ(run.exitCode, kExitSuccess) << run.report;
  EXPECT_EQ(ReadBytes(file), dat);
  EXPECT_NE(run.report.find("\n   2 passes "), std::string::npos);
}

TEST_F(SkelettTest, TooManyArgumentsPrintUsage) {
  const SkelettRun run = RunInProcess({"a.dat", "b.dat"}, std::nullopt);
  EXPECT_EQ(run.exitCode, kExitFailure);
  EXPECT_EQ(run.report.rfind("\n\r\n\r   SKELETT [<rasterfile.DAT>]\n\r", 0), 0u);
  EXPECT_NE(
      run.report.find("\n\r       move.dat is copied to move.skl and this file is processed."),
      std::string::npos);
}

TEST(SkelettCapacityTest, RowsFromFreeMemory) {
  // 2480 pixels are 310 bytes per row, and 31000 / 310 = 100 rows, of which 20 are held back.
  EXPECT_EQ(CapacityInRows(31000, 2480), 100 - 20);
  EXPECT_EQ(CapacityInRows(100, 3), 100 - 20);  // narrower than 8 pixels: 1 byte
  // At 1 byte per row 2^40 bytes would give more rows than an int32_t can hold, so the result
  // stops at its maximum.
  EXPECT_EQ(CapacityInRows(int64_t{1} << 40, 8), std::numeric_limits<int32_t>::max());
}

// The program itself, started as the batch driver starts it.
platform::ProgramResult StartSkelett(const fs::path& dir, const std::vector<std::string>& args) {
  platform::ProgramStart start;
  start.program = fs::path(PIXTRA_BIN_DIR) / "skelett";
  start.args = args;
  start.directory = dir;
  start.outputFile = dir / "report.txt";
  start.noInput = true;
  return platform::RunProgram(start);
}

TEST_F(SkelettTest, WithoutArgumentsThinsACopyOfMoveDat) {
  const std::vector<uint8_t> dat = MakeDat(77, 40, 9);
  WriteBytes(dir_ / "move.dat", dat);
  ::setenv(kFreeMemoryVariable, std::to_string(MemoryForRows(6, 77)).c_str(), 1);
  // The program gets its free memory from the environment here: (6 + 20) * 9 = 234 bytes, room for
  // 6 of the 40 rows. The variable is removed right after the run so that later tests do not
  // inherit it.
  const platform::ProgramResult result = StartSkelett(dir_, {});
  ::unsetenv(kFreeMemoryVariable);
  ASSERT_TRUE(result.started) << result.message;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir_ / "move.dat"), dat);
  EXPECT_EQ(ReadBytes(dir_ / "move.skl"), EngineThinning(dat));
  const std::vector<uint8_t> report = ReadBytes(dir_ / "report.txt");
  EXPECT_NE(std::string(report.begin(), report.end()).find("\rC  1."), std::string::npos);
}

TEST_F(SkelettTest, WithoutMoveDatTheCopyFails) {
  const platform::ProgramResult result = StartSkelett(dir_, {});
  ASSERT_TRUE(result.started) << result.message;
  EXPECT_EQ(result.exitCode, kExitCopyFailed);
  EXPECT_FALSE(fs::exists(dir_ / "move.skl"));
  const std::vector<uint8_t> report = ReadBytes(dir_ / "report.txt");
  // Compares the whole report, so neither the banner nor any other text may come with the copy
  // error.
  EXPECT_EQ(std::string(report.begin(), report.end()),
            "\n !! Error:  Kann File move.dat nicht nach move.skl kopieren!");
}

// The copy to move.skl never goes through a link planted under its name.
TEST_F(SkelettTest, APlantedLinkIsNotWrittenThrough) {
  WriteBytes(dir_ / "move.dat", MakeDat(80, 40, 3));
  WriteBytes(dir_ / "victim", {'v'});
  // The target is relative and resolves in the link's own directory, so it names the victim file
  // written above.
  fs::create_symlink("victim", dir_ / "move.skl");
  const platform::ProgramResult result = StartSkelett(dir_, {});
  ASSERT_TRUE(result.started) << result.message;
  EXPECT_EQ(result.exitCode, kExitCopyFailed);
  EXPECT_EQ(ReadBytes(dir_ / "victim"), std::vector<uint8_t>{'v'});
}

TEST_F(SkelettTest, IncompleteCopyIsNotThinned) {
  // 800 x 400 pixels make 100 * 400 + 64 = 40064 bytes, well above the limit of 16384, so the copy
  // breaks off part way. move.dat itself is written before the limit is set.
  WriteBytes(dir_ / "move.dat", MakeDat(800, 400, 3));
  platform::ProgramResult result;
  {
    testsupport::FileSizeLimit full(16 * 1024);
    result = StartSkelett(dir_, {});
  }
  ASSERT_TRUE(result.started) << result.message;
  EXPECT_EQ(result.exitCode, kExitCopyFailed);
  const std::vector<uint8_t> report = ReadBytes(dir_ / "report.txt");
  const std::string text(report.begin(), report.end());
  EXPECT_NE(text.find("\n!! Error: Fehler beim Kopieren von move.dat nach move.skl"),
            std::string::npos)
      << text;
  // The banner contains SKELETT, so its absence shows that the run ended before the thinning
  // began.
  EXPECT_EQ(text.find("SKELETT"), std::string::npos) << text;
}

}  // namespace
}  // namespace pixtra::skelett

namespace pixtra::skelett {
namespace {

// A DAT file of one black square: many thinning passes.
std::vector<uint8_t> BlackSquareDat(uint16_t side) {
  auto header = raster::EncodeDatHeader({side, side, 300, 300});
  std::vector<uint8_t> bytes(header.begin(), header.end());
  // resize adds only the rows behind the header; zero bytes are black pixels.
  bytes.resize(bytes.size() + raster::DatBytesPerRow(side) * side, 0x00);
  return bytes;
}

// Ctrl-C and SIGTERM alike stop skelett between passes with status 130;
// the file stays as it was and its working copy is gone.
TEST(SkelettSignals, InterruptsLeaveTheFileAndNoWorkingCopy) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    testsupport::ScratchDir dir;
    // 9000 pixels are 1125 bytes per row, about 10 MB in all, which keeps the program busy long
    // enough for a signal to reach it.
    const std::vector<uint8_t> dat = BlackSquareDat(9000);  // about a third of a second
    WriteBytes(dir / "big.dat", dat);
    testsupport::SpawnedProgram run(fs::path(PIXTRA_BIN_DIR) / "skelett", {"big.dat"},
                                    {{}, false, dir.path(), dir / "out.txt", dir / "err.txt"});
    // The working copy has a name or, in a directory that allows it, none yet.
    const auto copying = [&] {
      // big.dat, out.txt and err.txt are three names, so a fourth is the working copy.
      return dir.Names().size() >= 4 || testsupport::WritesUnnamedFileIn(run.pid(), dir.path());
    };
    // Polls for about four seconds at the least before giving up. If the copy is never seen, the
    // signal is still sent and the checks below decide.
    for (int i = 0; i < 4000 && !copying(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.Signal(signal);
    const int status = run.Wait();
    // Status 0 means that the thinning won the race, which says nothing about signals. The skip
    // returns from the whole test, so a signal still to come in the loop is not tried either.
    if (status == 0) GTEST_SKIP() << "the thinning ended before the signal came";
    // 130 is 128 + 2, the usual shell status for SIGINT. SIGTERM must give the same number and not
    // 143.
    EXPECT_EQ(status, 130) << testsupport::ReadText(dir / "err.txt");
    EXPECT_TRUE(ReadBytes(dir / "big.dat") == dat);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"big.dat", "err.txt", "out.txt"}));
  }
}

// Errors go to standard error, the report to standard output.
TEST(SkelettSignals, ErrorsGoToStandardError) {
  testsupport::ScratchDir dir;
  // Starts the real program with separate files for its two output streams; RunInProcess hands
  // over a single stream and cannot show the split.
  testsupport::SpawnedProgram run(fs::path(PIXTRA_BIN_DIR) / "skelett", {"absent.dat"},
                                  {{}, false, dir.path(), dir / "out.txt", dir / "err.txt"});
  EXPECT_EQ(run.Wait(), kExitFailure);
  EXPECT_NE(testsupport::ReadText(dir / "err.txt").find("Can't open image file absent.dat"),
            std::string::npos);
  EXPECT_EQ(testsupport::ReadText(dir / "out.txt").find("Can't open"), std::string::npos);
}

}  // namespace
}  // namespace pixtra::skelett
