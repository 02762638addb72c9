// "Gepackt" (*.PAC): exact bytes of a small file and the files the reader
// refuses. The round trip through the commands is in file_commands_test.

#include "editor/pac_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "byte_mutation.h"

namespace pixtra::editor {
namespace {

namespace fs = std::filesystem;

// A fixture rather than a local object: gtest calls TearDown even after a failed ASSERT, so the
// directory goes away either way.
struct PacFiles : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("pac-" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path() const { return (dir / "A.PAC").string(); }
  void Put(const std::vector<uint8_t>& b) const {
    std::ofstream(Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

// 20 x 2 at 300 dpi: a white row and a row "black, white, 0x0F".
const std::vector<uint8_t> kFile = {
    'P',  'X',  'T',  'P',  'A', 'C', 1, 0, 20, 0, 2, 0, 44, 1, 44, 1,  // header
    0xFE, 0xFF,                                                         // 3 × FF
    0x02, 0x00, 0xFF, 0x0F,                                             // 3 literal bytes
};

TEST_F(PacFiles, WritesTheDocumentedBytes) {
  raster::RasterDesc d;
  raster::SetDescSize(d, 20, 2);
  // Rows are 4 bytes in memory but 3 in the file, since 20 pixels end inside the third byte; the
  // fourth is padding and is not stored.
  d.bits = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x0F, 0xFF};
  d.xResolution = d.yResolution = 11811;
  raster::RasterState state;
  ASSERT_TRUE(WritePacFile(state, d.bits, d, Path()));
  std::ifstream in(Path(), std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), kFile);
  raster::RasterDesc back;
  ASSERT_TRUE(ReadPacFile(state, Path(), back));
  EXPECT_EQ(back.width, 20);
  EXPECT_EQ(back.xResolution, 11811);
  EXPECT_EQ(back.bits[4], 0x00);
  // Byte 6 is the third of the second row. Its top four bits are pixels 16..19, the rest lies past
  // the width and is masked out.
  EXPECT_EQ(back.bits[6] & 0xF0, 0x00);
}

TEST_F(PacFiles, BadFilesAreRefusedWithAMessage) {
  // In kFile the run count is at 16 and the literal count at 18. A run count n repeats the next
  // byte 257 - n times, so 0xF0 asks for 17 bytes where a row holds 3, and 0x05 announces 6
  // literals. The cut at 20 leaves one literal of three.
  const test::ByteMutation cases[] = {
      {"cut in the last row", 20, -1},
      {"cut in the header", 10, -1},
      {"not PXTPAC", 0, 'Q'},
      {"version 2", 6, 2},
      {"width 0", 8, 0},
      {"run past the row", 16, 0xF0},
      {"literal past the row", 18, 0x05},
  };
  for (const test::ByteMutation& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = test::Mutated(kFile, c);
    Put(b);
    raster::RasterState state;
    raster::RasterDesc back;
    EXPECT_FALSE(ReadPacFile(state, Path(), back));
    EXPECT_FALSE(state.lastRasterMessage.empty());
    // Even when the first row decodes well, as in the cut at 20, no partial picture may come back.
    EXPECT_TRUE(back.bits.empty());
  }
}

}  // namespace
}  // namespace pixtra::editor
