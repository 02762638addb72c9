/*
 * Checks the DAT format: a 64-byte header followed by rows packed to whole bytes, top row first.
 * The header helpers are tested alone first and then used to build files for ReadDatFile, while
 * WriteDatFile output is compared byte by byte and read back. Refused reads must leave a message
 * and no bits, and a cancelled write must leave the earlier file as it was.
 */
#include "raster/dat_file.h"

#include <filesystem>
#include "raster/resolution.h"

#include <gtest/gtest.h>

#include "ascii_bitmap.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::DescFromAscii;
using testing::ReadBytes;
using testing::TempDir;
using testing::ToAscii;
using testing::WriteBytes;

TEST(DatFileTest, RowLengthAndOffsets) {
  struct Case {
    uint32_t width;
    uint32_t bytesPerRow;
  };
  for (Case c : {Case{8, 1}, Case{9, 2}, Case{640, 80}, Case{1, 1}, Case{0, 0}}) {
    EXPECT_EQ(DatBytesPerRow(c.width), c.bytesPerRow) << "width " << c.width;
  }
  // 64 + 80 * 480 = 38464: the offset of the row after the last one is also the file length.
  EXPECT_EQ(DatRowOffset(640, 480), 38464u);  // the length of a 640 × 480 file
  EXPECT_EQ(DatRowOffset(9, 3), 64u + 6u);
}

TEST(DatFileTest, HeaderWordsAtTheirOffsetsAndReservedBytesIgnored) {
  std::array<uint8_t, kDatHeaderSize> raw = EncodeDatHeader({640, 480, 300, 200});
  // Values are stored low byte first: 640 is 0x0280, so 0x80 comes before 0x02. Width, height and
  // the two resolutions start at bytes 0, 4, 8 and 12.
  EXPECT_EQ(raw[0], 0x80);
  EXPECT_EQ(raw[1], 0x02);
  EXPECT_EQ(raw[4], 0xE0);
  EXPECT_EQ(raw[5], 0x01);
  EXPECT_EQ(raw[8], 0x2C);
  EXPECT_EQ(raw[9], 0x01);
  EXPECT_EQ(raw[12], 200);
  for (size_t i : {2, 3, 6, 7, 10, 11, 13 + 1, 20, 63}) EXPECT_EQ(raw[i], 0) << i;
  raw[2] = raw[30] = raw[63] = 0x55;
  EXPECT_EQ(ParseDatHeader(raw), (DatHeader{640, 480, 300, 200}));
}

TEST(DatFileTest, WrittenFileHasTheLayoutAndReadsBack) {
  TempDir dir;
  const std::string path = dir.File("a.dat");
  RasterDesc desc = DescFromAscii("*--------\n-*------*\n", 11810, 11810);
  RasterState state;
  ASSERT_TRUE(WriteDatFile(state, desc.bits, desc, path)) << state.lastRasterMessage;
  std::vector<uint8_t> bytes = ReadBytes(path);
  // Fatal on a mismatch, because the fixed 64-byte span and the iterators below need that many
  // bytes to exist.
  ASSERT_EQ(bytes.size(), 64u + 2 * 2);
  EXPECT_EQ(ParseDatHeader(std::span<const uint8_t, 64>(bytes.data(), 64)),
            (DatHeader{9, 2, 299, 299}));
  // Rows without padding; bits right of the width written white.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 64, bytes.end()),
            (std::vector<uint8_t>{0x7F, 0xFF, 0xBF, 0x7F}));

  RasterDesc back;
  ASSERT_TRUE(ReadDatFile(state, path, back)) << state.lastRasterMessage;
  EXPECT_EQ(ToAscii(back), "*--------\n-*------*\n");
  // The resolution does not survive exactly: 11810 per metre is 299.97 dpi, the header keeps the
  // whole number 299, and reading converts that back.
  EXPECT_EQ(back.xResolution, DpiToPpm(299));
  EXPECT_EQ(back.bytesPerRow, 2);
}

TEST(DatFileTest, HeaderOnlyFileIsAnEmptyImage) {
  TempDir dir;
  const std::string path = dir.File("empty.dat");
  // A height of 0 claims no row bytes, so the 64 header bytes are a complete file, and its width
  // is still reported.
  auto raw = EncodeDatHeader({100, 0, 300, 300});
  WriteBytes(path, std::vector<uint8_t>(raw.begin(), raw.end()));
  RasterState state;
  RasterDesc desc;
  ASSERT_TRUE(ReadDatFile(state, path, desc)) << state.lastRasterMessage;
  EXPECT_EQ(desc.width, 100);
  EXPECT_EQ(desc.height, 0);
  EXPECT_EQ(desc.xResolution, 11810);
}

TEST(DatFileTest, BadFilesAreRefusedWithTheirMessage) {
  TempDir dir;
  auto header = [](DatHeader h) {
    auto raw = EncodeDatHeader(h);
    return std::vector<uint8_t>(raw.begin(), raw.end());
  };
  std::vector<uint8_t> shortRows = header({16, 4, 300, 300});
  // 16 pixels take 2 bytes, so 4 rows need 8; the file is one byte short.
  shortRows.resize(64 + 7);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The two header-only files differ in which check stops them: 40000 exceeds the size limit,
  // while 32767 × 32767 is within it and fails because the rows are missing.
  const Case cases[] = {
      {"short header", std::vector<uint8_t>(63, 0), "Anfang des DAT-Files fehlerhaft"},
      {"short rows", shortRows, "Fehler beim Einlesen der DAT-Bilddaten"},
      {"too wide", header({40000, 1, 300, 300}), "Bild zu groß: höchstens 32767 × 32767 Pixel"},
      {"huge claim", header({32767, 32767, 300, 300}), "Fehler beim Einlesen der DAT-Bilddaten"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("bad.dat");
    WriteBytes(path, c.bytes);
    RasterState state;
    RasterDesc desc;
    EXPECT_FALSE(ReadDatFile(state, path, desc)) << c.name;
    EXPECT_EQ(state.lastRasterMessage, c.message) << c.name;
    EXPECT_TRUE(desc.bits.empty()) << c.name;
  }
  RasterState state;
  RasterDesc desc;
  EXPECT_FALSE(ReadDatFile(state, dir.File("missing.dat"), desc));
  EXPECT_EQ(state.lastRasterMessage, "Kann DAT File nicht öffnen");
}

TEST(DatFileTest, FailedOrCancelledWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("keep.dat");
  WriteBytes(path, {1, 2, 3});
  RasterDesc desc = DescFromAscii("**\n**\n");
  RasterState state;
  state.rasterCancelRequested = true;
  EXPECT_FALSE(WriteDatFile(state, desc.bits, desc, path));
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  // One entry means that the cancelled write left no extra file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  // Clears the cancel request, so that the next write fails on the missing folder and not on the
  // cancellation.
  state = RasterState{};
  EXPECT_FALSE(WriteDatFile(state, desc.bits, desc, dir.File("no/such/dir/x.dat")));
  EXPECT_EQ(state.lastRasterMessage, "Kann DAT File nicht zum Schreiben öffnen");
}

}  // namespace
}  // namespace pixtra::raster
