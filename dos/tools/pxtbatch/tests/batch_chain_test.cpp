// The batch driver with the suite's real programs: DAT files through filter,
// thinning, trace and convert into DXF files that a peer reads.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/sample_drawings.h"
#include "platform/program_start.h"
#include "pxtbatch/batch_run.h"
#include "raster/dat_file.h"
#include "raster/vectoriser_bitmap.h"
#include "testsupport/file_bytes.h"

namespace fs = std::filesystem;
using namespace pixtra::platform;
using namespace pixtra::pxtbatch;

namespace {

// The programs under test come from the build's output directory, which the build passes in as a
// macro.
const fs::path kBin = PIXTRA_BIN_DIR;

using pixtra::testsupport::ReadText;

// DAT pixels are packed eight to a byte, the leftmost in the highest bit, and a set bit is white.
// Rows therefore start as 0xff and each drawn pixel clears its bit: x = 10 falls in byte 1 with
// mask 0x20, which turns 0xff into 0xdf.
void WriteDat(const pixtra::sample::SampleCanvas& c, const fs::path& p) {
  auto header = pixtra::raster::EncodeDatHeader(
      {static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height), 150, 150});
  std::string bytes(header.begin(), header.end());
  // Rounds up to whole bytes: a width of 10 gives 17 / 8 = 2. The unused bits at the end of the
  // row stay set, that is white.
  const size_t rowBytes = (static_cast<size_t>(c.width) + 7) / 8;
  for (int y = 0; y < c.height; ++y) {
    std::string row(rowBytes, '\xff');
    for (int x = 0; x < c.width; ++x) {
      if (c.At(x, y)) row[x / 8] = static_cast<char>(row[x / 8] & ~(0x80 >> (x % 8)));
    }
    bytes += row;
  }
  std::ofstream(p, std::ios::binary) << bytes;
}

// Entities in the model space of a DXF file, as ezdxf counts them; -1 when it
// cannot read the file.
long DxfEntities(const fs::path& dxf, const fs::path& scratch) {
  const fs::path script = scratch / "count.py";
  std::ofstream(script) << "import sys, ezdxf\n"
                           "print(len(ezdxf.readfile(sys.argv[1]).modelspace()))\n";
  // py.log takes the script's output, so the same file holds the count on success and the error
  // text on failure.
  ProgramResult r = RunProgram(
      {"/usr/bin/python3", {script.string(), dxf.string()}, scratch, scratch / "py.log", true});
  if (!r.Succeeded()) {
    ADD_FAILURE() << ReadText(scratch / "py.log");
    return -1;
  }
  return std::stol(ReadText(scratch / "py.log"));
}

class BatchChain : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp before root_ is set. gtest then skips the test body but
    // still calls TearDown.
    for (const char* program : {"filter", "skelett", "trace", "convert", "pxtbatch"}) {
      ASSERT_TRUE(fs::exists(kBin / program)) << program << " is not built";
    }
    // Process id and test name keep tests that run at the same time out of each other's
    // directories.
    root_ =
        fs::temp_directory_path() / ("pixtra-chain-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* d : {"in", "out", "work"}) fs::create_directories(root_ / d);
    WriteDat(pixtra::sample::SampleDrawing(), root_ / "in" / "FLANSCH.DAT");
    WriteDat(*pixtra::sample::SampleByName("shapes-letters"), root_ / "in" / "a b;rm -rf x.dat");
    // The tests answer with relative paths such as "../in", which only resolve from the work
    // directory.
    previous_ = fs::current_path();
    fs::current_path(root_ / "work");
  }
  void TearDown() override {
    // An empty root_ means SetUp stopped early: there is no directory to go back to and nothing to
    // delete.
    if (root_.empty()) return;
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  fs::path root_;
  fs::path previous_;
};

// Keys as a terminal sends them: Enter is CR, Down is ESC [ B.
std::string TerminalKeys(int filter, int method) {
  // The output question opens with the input directory already filled in, so five DEL characters
  // erase "../in" before "../out" is typed.
  std::string keys = "../in\r" + std::string(5, '\x7f') + "../out\r";
  for (int i = 0; i < filter; ++i) keys += "\x1b[B";
  keys += "\r";
  for (int i = 0; i < method; ++i) keys += "\x1b[B";
  // The first of the three Enters closes the method list.
  keys += "\r\r\r";  // parameters OK, DXF
  return keys;
}

TEST_F(BatchChain, FilterThinningTraceAndConvertGiveDxfFiles) {
  ScreenBuffer screen;
  std::vector<Key> keys;
  for (char c : std::string("../in")) keys.push_back(Key::Char(static_cast<unsigned char>(c)));
  keys.push_back({KeyCode::Enter, 0});
  for (int i = 0; i < 5; ++i) keys.push_back({KeyCode::Backspace, 0});
  for (char c : std::string("../out")) keys.push_back(Key::Char(static_cast<unsigned char>(c)));
  for (Key k : std::vector<Key>{{KeyCode::Enter, 0},
                                {KeyCode::Down, 0},  // Filter1
                                {KeyCode::Enter, 0},
                                {KeyCode::Down, 0},  // Skelettieren
                                {KeyCode::Down, 0},
                                {KeyCode::Enter, 0},
                                {KeyCode::Enter, 0},     // parameters OK
                                {KeyCode::Enter, 0}}) {  // DXF
    keys.push_back(k);
  }
  screen.QueueKeys(keys);
  // The bitmap step runs inside the test process. A nonzero code goes back to the batch after its
  // message is printed.
  BatchEnvironment env{screen, kBin, [&screen](const fs::path& dat, const fs::path& bitmap) {
                         auto r =
                             pixtra::raster::DatToVectoriserBitmap(dat.string(), bitmap.string());
                         if (r.exitCode) screen.Print(r.message);
                         return r.exitCode;
                       }};
  ASSERT_EQ(RunBatch(env), 0) << screen.Transcript();
  // A file that ezdxf cannot read counts as -1 and so fails this check as well.
  EXPECT_GT(DxfEntities(root_ / "out" / "FLANSCH.DXF", root_ / "work"), 100);
  EXPECT_GT(DxfEntities(root_ / "out" / "a b;rm -rf x.DXF", root_ / "work"), 2);
  for (const char* work : {"move.dat", "move.skl", "pxtbatch.b2", "pxtbatch.vaf", "pxtbatch.opt"}) {
    EXPECT_FALSE(fs::exists(root_ / "work" / work)) << work;
  }
  EXPECT_TRUE(fs::exists(root_ / "in" / "a b;rm -rf x.dat"));
}

TEST_F(BatchChain, TheProgramReadsItsKeysFromTheTerminal) {
  struct Row {
    const char* name;
    std::string keys;
    int exitCode;
    size_t outputs;
  };
  // Two outputs mean one DXF for each DAT file from SetUp. In the third row the second Enter
  // accepts the output directory as offered, and a lone ESC after the Down sequence is the Escape
  // key. In the last row the keys end at the parameter menu, which has the same result as Esc:
  // code 3 and no output.
  const Row rows[] = {
      {"contour_and_dxf", TerminalKeys(0, 1), 0, 2},
      {"esc_at_the_first_question", "\x1b", 3, 0},
      {"esc_in_the_filter_list", "../in\r\r\x1b[B\x1b", 3, 0},
      {"keys_run_out_in_the_parameters", "../in\r" + std::string(5, '\x7f') + "../out\r\r\r", 3, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starts each row with an empty directory, so that the count below belongs to this run alone.
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
    // The temporary stream closes at the end of the statement, so the keys are on disk before the
    // program starts.
    std::ofstream(root_ / "keys") << r.keys;
    ProgramResult run = RunProgram(
        {kBin / "pxtbatch", {}, root_ / "work", root_ / "screen.log", false, root_ / "keys"});
    ASSERT_TRUE(run.started) << run.message;
    EXPECT_EQ(run.exitCode, r.exitCode) << ReadText(root_ / "screen.log");
    size_t outputs = 0;
    for (const auto& e : fs::directory_iterator(root_ / "out")) outputs += e.is_regular_file();
    EXPECT_EQ(outputs, r.outputs);
  }
  // The sequence sets black text on a white background, which shows that the program sends real
  // terminal codes.
  EXPECT_NE(ReadText(root_ / "screen.log").find("\x1b[0;30;47m Input Directory: "),
            std::string::npos);
}

}  // namespace
