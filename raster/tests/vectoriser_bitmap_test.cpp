#include "raster/vectoriser_bitmap.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <string>

#include "ascii_bitmap.h"
#include "raster/dat_file.h"
#include "recording_front_end.h"
#include "test_files.h"

namespace pixtra::raster {
namespace {

using testing::FromAscii;
using testing::ReadBytes;
using testing::RecordingFrontEnd;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

uint32_t Le32(const Bytes& b, size_t at) {
  // The top byte is widened before the shift because a uint8_t is promoted to int, where 0x80 <<
  // 24 does not fit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

TEST(VectoriserBitmapTest, SpreadMovesEachBitToTheLowBitOfItsPixel) {
  struct Case {
    Bytes in, out;
  };
  for (const Case& c :
       {Case{{0x00, 0x00}, {0, 0, 0, 0}}, Case{{0xFF, 0xFF}, {0x55, 0x55, 0x55, 0x55}},
        Case{{0xA0}, {0x44, 0x00}}, Case{{0x0F}, {0x00, 0x55}}, Case{{0x81}, {0x40, 0x01}}}) {
    Bytes out(2 * c.in.size());
    SpreadBits(c.in, out.data());
    EXPECT_EQ(out, c.out);
  }
  // Rows of every length around the four bytes done at once, each bit alone.
  for (size_t size = 1; size <= 13; ++size) {
    for (size_t bit = 0; bit < 8 * size; ++bit) {
      Bytes in(size), expected(2 * size), out(2 * size, 0xAA);
      in[bit / 8] = static_cast<uint8_t>(0x80 >> (bit % 8));
      expected[bit / 4] = static_cast<uint8_t>(0x40 >> (2 * (bit % 4)));
      SpreadBits(in, out.data());
      ASSERT_EQ(out, expected) << "size " << size << " bit " << bit;
    }
  }
}

// Whole words of paper or ink, mixed words and a tail, at every offset of a
// row: each bit lands on its own pixel.
TEST(VectoriserBitmapTest, SpreadLongRowsPixelByPixel) {
  Bytes in;
  for (int i = 0; i < 8; ++i) in.push_back(0xFF);
  for (int i = 0; i < 8; ++i) in.push_back(0x00);
  for (int i = 0; i < 29; ++i) in.push_back(static_cast<uint8_t>(i * 37 + 11));
  in[20] = 0xFF;
  for (size_t length = 0; length <= in.size(); ++length) {
    const std::span<const uint8_t> part(in.data(), length);
    Bytes out(2 * length + 1, 0xEE);
    SpreadBits(part, out.data());
    for (size_t bit = 0; bit < 8 * length; ++bit) {
      const int pixel = (out[bit / 4] >> (6 - 2 * (bit % 4))) & 3;
      ASSERT_EQ(pixel, (in[bit / 8] >> (7 - bit % 8)) & 1) << length << " " << bit;
    }
    EXPECT_EQ(out.back(), 0xEE) << length;
  }
}

TEST(VectoriserBitmapTest, RowLength) {
  // Two bits per pixel, rounded up to a multiple of 4 bytes: 17 pixels are 34 bits, hence 5 bytes,
  // hence 8.
  for (auto [width, r] : {std::pair{1u, 4u}, {16u, 4u}, {17u, 8u}, {32u, 8u}, {2480u, 620u}}) {
    EXPECT_EQ(VectoriserRowBytes(width), r) << width;
  }
}

TEST(VectoriserBitmapTest, ShellWriterLayout) {
  TempDir dir;
  RasterState state;
  RecordingFrontEnd ui(state);
  // 17 wide: R = 8, 6 bytes of spread pixels and 2 zero bytes per row.
  RasterImage image = FromAscii(
      "*----------------\n"
      "----------------*\n",
      47244, 47244);
  ASSERT_TRUE(WriteVectoriserBitmap(state, image, dir.File("trace.bmp")));
  const Bytes b = ReadBytes(dir.File("trace.bmp"));
  ASSERT_EQ(b.size(), 70u + 2 * 8);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 86u);
  EXPECT_EQ(Le32(b, 10), 70u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 17u);
  EXPECT_EQ(Le32(b, 22), 2u);
  EXPECT_EQ(Le32(b, 26), 0x00020001u);  // planes 1, 2 bits
  // Offsets 38 and 42 are the resolution fields. They are expected to be zero although the image
  // carries 47244, unlike in the batch converter's output.
  for (size_t at : {30, 34, 38, 42, 46, 50}) EXPECT_EQ(Le32(b, at), 0u) << at;
  // Black and white, given twice. A spread pixel is only ever 0 or 1, so the rows use just the
  // first two entries.
  EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 70),
            (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  // Bottom row first: its last pixel is ink; the padding bits of the byte
  // holding it (white) spread as well.
  EXPECT_EQ(Bytes(b.begin() + 70, b.begin() + 78),
            (Bytes{0x55, 0x55, 0x55, 0x55, 0x15, 0x55, 0, 0}));
  EXPECT_EQ(Bytes(b.begin() + 78, b.end()), (Bytes{0x15, 0x55, 0x55, 0x55, 0x55, 0x55, 0, 0}));
  EXPECT_EQ(ui.events, (std::vector<std::string>{"open VORBEREITEN", "close VORBEREITEN"}));
  EXPECT_EQ(ui.pumps, 2);
}

// The bitmap handed over in memory is the file the shell writes, byte for byte.
TEST(VectoriserBitmapTest, InMemoryBitmapIsTheShellsFile) {
  TempDir dir;
  // The last one spans many pages and rows.
  std::string large;
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 601; ++x) large += (x * 7 + y * 3) % 11 < 4 ? '*' : '-';
    large += '\n';
  }
  for (const std::string& art : {std::string("*----------------\n----------------*\n"),
                                 std::string("*\n"), std::string("-*-*\n*-*-\n--**\n"), large}) {
    SCOPED_TRACE(art.substr(0, 40));
    RasterState state;
    RasterImage image = FromAscii(art, 47244, 47244);
    ASSERT_TRUE(WriteVectoriserBitmap(state, image, dir.File("trace.bmp")));
    VectoriserBitmapMemory held;
    ASSERT_TRUE(WriteVectoriserBitmapToMemory(state, image, held));
    EXPECT_EQ(Bytes(held.bytes().begin(), held.bytes().end()), ReadBytes(dir.File("trace.bmp")));
  }
}

// Small and huge-page sizes: zeroed, all of it writable, replaced by the next
// allocation and gone after Release.
TEST(VectoriserBitmapTest, BitmapMemoryOfEverySize) {
  VectoriserBitmapMemory memory;
  for (size_t size : {size_t{1}, size_t{4096}, size_t{70 + 620 * 3508}, size_t{4} << 20,
                      (size_t{2} << 20) + 4097, size_t{100}}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(memory.Allocate(size));
    const std::span<uint8_t> bytes = memory.bytes();
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<std::ptrdiff_t>(size));
    std::fill(bytes.begin(), bytes.end(), 0xA5);
    EXPECT_EQ(bytes.front(), 0xA5);
    EXPECT_EQ(bytes.back(), 0xA5);
  }
  memory.Release();
  EXPECT_TRUE(memory.bytes().empty());
}

TEST(VectoriserBitmapTest, ShellWriterFailuresShowTheirMessageBoxes) {
  TempDir dir;
  RasterState state;
  RecordingFrontEnd ui(state);
  RasterImage none;
  EXPECT_FALSE(WriteVectoriserBitmap(state, none, dir.File("t.bmp")));
  RasterImage image = FromAscii("*\n");
  EXPECT_FALSE(WriteVectoriserBitmap(state, image, dir.File("no/dir/t.bmp")));
  // The path is writable this time, so only the bit depth can cause the refusal.
  image.info->biBitCount = 4;
  EXPECT_FALSE(WriteVectoriserBitmap(state, image, dir.File("t.bmp")));
  EXPECT_EQ(ui.messages,
            (std::vector<RecordingFrontEnd::Message>{{"Dies ist kein monochromes Bild", "Error"},
                                                     {"File open error", "Error"},
                                                     {"Dies ist kein monochromes Bild", "Error"}}));
}

Bytes DatFile(uint16_t width, uint16_t height, uint16_t dpi, const Bytes& rows) {
  auto h = EncodeDatHeader({width, height, dpi, dpi});
  Bytes b(h.size() + rows.size());
  std::copy(h.begin(), h.end(), b.begin());
  std::copy(rows.begin(), rows.end(), b.begin() + static_cast<std::ptrdiff_t>(h.size()));
  return b;
}

TEST(VectoriserBitmapTest, BatchConverterLayout) {
  TempDir dir;
  // 9 wide, 2 rows of 2 bytes, top row first in the DAT file.
  WriteBytes(dir.File("move.dat"), DatFile(9, 2, 300, {0x7F, 0xFF, 0xFF, 0x00}));
  DatConversionResult r = DatToVectoriserBitmap(dir.File("move.dat"), dir.File("pxtbatch.b2"));
  ASSERT_EQ(r.exitCode, 0) << r.message;
  const Bytes b = ReadBytes(dir.File("pxtbatch.b2"));
  ASSERT_EQ(b.size(), 70u + 2 * 4);  // R = 4 for 9 pixels
  EXPECT_EQ(Le32(b, 2), 78u);
  EXPECT_EQ(Le32(b, 18), 9u);
  EXPECT_EQ(Le32(b, 22), 2u);
  EXPECT_EQ(Le32(b, 38), 11807u);  // 300 × 39.36 just below 11808
  EXPECT_EQ(Le32(b, 42), 11807u);
  EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 70),
            (Bytes{0x5F, 0x5F, 0x5F, 0, 0x3F, 0x3F, 0x3F, 0, 0x1F, 0x1F, 0x1F, 0, 8, 8, 8, 8}));
  // The DAT file's second row, 0xFF 0x00, comes out first as 0x55 0x55 0 0. The first row, 0x7F
  // 0xFF, follows and starts with 0x15 for its ink pixel.
  EXPECT_EQ(Bytes(b.begin() + 70, b.end()), (Bytes{0x55, 0x55, 0, 0,  // bottom DAT row first
                                                   0x15, 0x55, 0x55, 0x55}));
}

TEST(VectoriserBitmapTest, BatchConverterKeepsHighResolutionsAndWideRows) {
  TempDir dir;
  // 48000 pixels: 6000-byte rows, wider than a fixed 5000-byte buffer.
  const uint16_t width = 48000;
  Bytes rows(2 * 6000, 0xFF);
  // The DAT file's last row becomes the first in the bitmap, so this byte ends up at 70 + 11999.
  // 0xFE spreads to 0x55 0x54, and the final byte of the other row stays 0x55.
  rows[6000 + 5999] = 0xFE;  // the last pixel of the bottom row is ink
  WriteBytes(dir.File("wide.dat"), DatFile(width, 2, 1200, rows));
  DatConversionResult r = DatToVectoriserBitmap(dir.File("wide.dat"), dir.File("wide.b2"));
  ASSERT_EQ(r.exitCode, 0) << r.message;
  const Bytes b = ReadBytes(dir.File("wide.b2"));
  ASSERT_EQ(b.size(), 70u + 2 * 12000);
  EXPECT_EQ(Le32(b, 38), 47231u);  // 1200 dpi, not its low 16 bits
  EXPECT_EQ(b[70 + 11999], 0x54);
  EXPECT_EQ(b[70 + 12000 + 11999], 0x55);
}

TEST(VectoriserBitmapTest, BatchConverterMessagesAndExitCodes) {
  TempDir dir;
  const std::string dat = dir.File("m.dat");
  const std::string b2 = dir.File("m.b2");
  // The DAT file does not exist yet, which has its own exit code, 3. The unreadable files below
  // give 255.
  DatConversionResult r = DatToVectoriserBitmap(dat, b2);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.message,
            "\n !! Error:  Kann dat-File " + dat + " nicht nach bmp2-File " + b2 + " kopieren!");
  WriteBytes(dat, Bytes(63, 0));
  r = DatToVectoriserBitmap(dat, b2);
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.message, "\n Leseprobleme bei File " + dat + "\n");
  // Rows missing: refused instead of a bitmap with made-up rows.
  WriteBytes(dat, DatFile(16, 3, 300, {0xFF, 0xFF}));
  r = DatToVectoriserBitmap(dat, b2);
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_FALSE(std::filesystem::exists(b2));
}

}  // namespace
}  // namespace pixtra::raster
