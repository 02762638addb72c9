/*
 * Transfers small drawings and pictures to a real cutora_testhost process and compares the files
 * it wrote with what was sent. The HostLink fixture points both processes at a private runtime
 * folder and writes a one-line VAF file. A test starts the host, calls TransferToHost, and waits
 * for the host to exit before reading its files, since only then are they complete. The failure
 * cases look at the message box and at the heap, which must hold no blocks afterwards.
 */
#include "export/host_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win/dde.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/spawned_program.h"

namespace pixtra::vexport {
namespace {

namespace fs = std::filesystem;

// Caption and text are joined, so one comparison covers both.
struct Shown : UserMessages {
  void Show(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + ": " + text);
  }
  std::vector<std::string> boxes;
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test has its own runtime folder, so its host is the only "Cutora".
class HostLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because setenv may invalidate the pointer getenv returned. Unset and
    // empty are both kept as "", and TearDown unsets the variable for either.
    saved_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    // Must happen before the host is spawned, which inherits the environment and so derives the
    // same service path.
    setenv("XDG_RUNTIME_DIR", (dir_.path() / "run").c_str(), 1);
    fs::create_directory(dir_.path() / "run");
    // A runtime folder is meant to be open to its owner alone.
    fs::permissions(dir_.path() / "run", fs::perms::owner_all);
    vaf_ = dir_.path() / "trace.vaf";
    // Each record is a type byte, a 16-bit length and little-endian words: type 9 with 200 and
    // 100, then type 2 with a line from (10, 20) to (30, 20).
    const uint8_t bytes[] = {9, 4, 0, 200, 0, 100, 0, 2, 8, 0, 10, 0, 20, 0, 30, 0, 20, 0};
    std::ofstream(vaf_, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  void TearDown() override {
    if (saved_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
  }

  // Starts the test host and waits for its service.
  std::unique_ptr<testsupport::SpawnedProgram> StartHost(std::vector<std::string> args) {
    args.insert(args.begin(), {"--out", out().string(), "--wait", "20000"});
    testsupport::SpawnOptions options;
    options.err = dir_.path() / "host.err";
    auto host = std::make_unique<testsupport::SpawnedProgram>(
        fs::path(PIXTRA_BIN_DIR) / "cutora_testhost", args, options);
    // Without this wait the transfer could run before the service exists. It gives up after 500 ×
    // 10 ms, 5 seconds, and the transfer then fails in the test itself.
    for (int i = 0; i < 500 && !fs::exists(win::DdeServicePath(kHostService)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return host;
  }
  fs::path out() const { return dir_.path() / "received"; }

  testsupport::ScratchDir dir_;
  std::string saved_;
  fs::path vaf_;
};

// Sets one pixel per row, shifted by 7 each time, so rows swapped or upside down show up: at width
// 100, row 3 has x = 21. The extra pixel at the end of row 0 catches a row cut short.
raster::RasterImage Image(int width, int height) {
  raster::RasterImage image;
  raster::CreateBlankImage(image, width, height);
  for (int y = 0; y < height; ++y) image.SetPixel((y * 7) % width, y, true);
  image.SetPixel(width - 1, 0, true);
  return image;
}

TEST_F(HostLink, VectorsWithoutRaster) {
  auto host = StartHost({});
  raster::RasterImage image = Image(40, 30);
  image.vectorFile = vaf_.string();
  win::GlobalHeap heap;
  PathBlockState state;
  Shown shown;
  ASSERT_TRUE(TransferToHost(heap, state, {image, false, vaf_, "/home/user/plan.bmp"}, shown));
  EXPECT_TRUE(shown.boxes.empty());
  EXPECT_EQ(host->Wait(), 0) << Read(dir_.path() / "host.err");
  EXPECT_EQ(heap.Count(), 0u);  // the host owns the blocks now

  std::string record = Read(out() / "record.bin");
  ASSERT_EQ(record.size(), kTransferRecordSize);
  std::array<uint8_t, kTransferRecordSize> bytes;
  std::copy(record.begin(), record.end(), bytes.begin());
  TransferRecord got = DecodeTransferRecord(bytes);
  EXPECT_NE(got.commandBlock, 0);
  EXPECT_NE(got.pointBlock, 0);
  EXPECT_EQ(got.bitmap, 0);
  EXPECT_EQ(got.fileName, "/home/user/plan.bmp");
  // The name follows three 2-byte handles in a field of 100 bytes. Its 19 characters leave 81
  // bytes, all of which must be zero.
  EXPECT_EQ(record.substr(6 + got.fileName.size()), std::string(100 - got.fileName.size(), '\0'));
  // Coordinates are scaled by 8 and y is turned over: x 10 becomes 80, and y 20 in a height of 100
  // becomes (100 − 20) × 8 = 640.
  EXPECT_EQ(Read(out() / "path.txt"), "M 80 640\nL 240 640\n");
  // Byte for byte what a build of the same file gives.
  std::string commands = Read(out() / "commands.bin");
  // The block keeps its full step size although only two commands and two closing zeros are used.
  ASSERT_EQ(commands.size(), kPathBlockStep);
  EXPECT_EQ(commands.substr(0, 4), std::string("ML\0\0", 4));
  EXPECT_FALSE(fs::exists(out() / "dib.bin"));
}

TEST_F(HostLink, RasterWithoutVectors) {
  auto host = StartHost({});
  raster::RasterImage image = Image(100, 10);
  image.info->biXPelsPerMeter = 11810;
  win::GlobalHeap heap;
  PathBlockState state;
  Shown shown;
  // The VAF path is passed here as well, but image.vectorFile is not set, and the record must then
  // carry no path handles.
  ASSERT_TRUE(TransferToHost(heap, state, {image, true, vaf_, "scan.pcx"}, shown));
  EXPECT_EQ(host->Wait(), 0) << Read(dir_.path() / "host.err");
  std::string record = Read(out() / "record.bin");
  ASSERT_EQ(record.size(), kTransferRecordSize);
  EXPECT_EQ(record.substr(0, 4), std::string(4, '\0'));  // no path blocks
  EXPECT_NE(record.substr(4, 2), std::string(2, '\0'));

  std::string dib = Read(out() / "dib.bin");
  // The rows start at 48 and take 160 bytes, so the block runs 1024 bytes past its content.
  ASSERT_EQ(dib.size(), 1232u);  // 16 × 10 + 1072
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(dib[at]) | uint8_t(dib[at + 1]) << 8 | uint8_t(dib[at + 2]) << 16 |
                    uint32_t(uint8_t(dib[at + 3])) << 24);
  };
  EXPECT_EQ(u32(0), 40u);
  EXPECT_EQ(u32(4), 100u);
  EXPECT_EQ(u32(8), 10u);
  EXPECT_EQ(u32(12), 0x00010001u);  // planes 1, bit count 1
  EXPECT_EQ(u32(16), 0u);
  EXPECT_EQ(u32(20), 160u);
  EXPECT_EQ(u32(24), 11810u);
  EXPECT_EQ(dib.substr(40, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
  // DIB row k is image row 9 − k. The image's 14 bytes are followed by 2 zero bytes, which bring
  // the row to a multiple of four.
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const uint8_t* row = image.Row(9 - k);
    EXPECT_EQ(dib.substr(48 + 16 * k, 14), std::string(reinterpret_cast<const char*>(row), 14));
    EXPECT_EQ(dib.substr(48 + 16 * k + 14, 2), std::string(2, '\0'));
  }
  // The host's own reading of it is the image.
  std::string pbm = Read(out() / "bitmap.pbm");
  ASSERT_EQ(pbm.rfind("P4\n100 10\n", 0), 0u);
  // The header "P4\n100 10\n" is 10 characters long; 10 rows of 13 bytes follow.
  std::string bits = pbm.substr(10);
  ASSERT_EQ(bits.size(), 130u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(bool(uint8_t(bits[y * 13 + x / 8]) & (0x80 >> (x % 8))), image.IsBlack(x, y))
          << x << "," << y;
}

TEST_F(HostLink, FailuresAreShownAndLeaveNoBlocks) {
  raster::RasterImage image = Image(20, 20);
  image.vectorFile = vaf_.string();
  struct Case {
    const char* name;
    std::vector<std::string> host;  // no host when empty
    std::string fileName;
    // Only the start of the box is compared, so it may go on with more detail.
    std::string box;
  } cases[] = {
      {"no host", {}, "a.bmp", "DDE Connect Error: No conversation established."},
      {"host refuses",
       {"--refuse"},
       "a.bmp",
       "DDE-Transfer-Error: Cutora hat die Übergabe abgelehnt."},
      {"host silent",
       {"--silent"},
       "a.bmp",
       "DDE-Transfer-Error: Cutora hat die Übergabe nicht innerhalb von 1000 ms bestätigt."},
      {"name too long",
       {},
       std::string(100, 'n'),
       "DDE-Transfer-Error: Dateiname zu lang für die Übergabe"},
  };
  // The long name is tried with no host running and still gives its own message, so the length
  // must be checked before connecting. 100 letters would fill the name field and leave no closing
  // zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<testsupport::SpawnedProgram> host;
    if (!c.host.empty()) host = StartHost(c.host);
    win::GlobalHeap heap;
    PathBlockState state;
    Shown shown;
    EXPECT_FALSE(TransferToHost(heap, state, {image, true, vaf_, c.fileName}, shown));
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].rfind(c.box, 0), 0u) << shown.boxes[0];
    EXPECT_EQ(heap.Count(), 0u);
    if (host) {
      // A host that refuses or stays silent still got the poke, so it exits with 0. Waiting here
      // also ends it before the next case opens the same service.
      EXPECT_EQ(host->Wait(), 0);
    }
  }
}

TEST(DdeErrorText, KnownCodes) {
  EXPECT_EQ(DdeErrorText(0), "No error.");
  EXPECT_EQ(DdeErrorText(0x4003), "DLL not initialized.");
  EXPECT_EQ(DdeErrorText(0x4006), "Invalid parameter.");
  EXPECT_EQ(DdeErrorText(0x400A), "No conversation established.");
  // A code without a text gives an empty string.
  EXPECT_EQ(DdeErrorText(0x4001), "");
}

}  // namespace
}  // namespace pixtra::vexport
