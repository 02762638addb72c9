// The OS/2 BMP headers: exact bytes, netpbm's reading of what we write, and
// the files the reader refuses.

#include "editor/os2_bmp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "byte_mutation.h"

#include "netpbm_output.h"

namespace pixtra::editor {
namespace {

namespace fs = std::filesystem;

// Removal sits in the destructor so that it also happens when a failed ASSERT returns early. The
// process id keeps test programs that run side by side out of each other's files.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("os2bmp-" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// 19 x 5, black frame and a dot, at 300 dpi.
raster::RasterDesc Sample() {
  raster::RasterDesc d;
  raster::SetDescSize(d, 19, 5);
  // A set bit is white, so this fill gives a white picture, padding included, and the loop draws
  // by clearing bits. The leftmost pixel is the top bit of its byte: x = 18 clears 0x20 in byte 2
  // of its row.
  d.bits.assign(d.imageSize, 0xFF);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 19; ++x)
      if (x == 0 || y == 0 || x == 18 || y == 4 || (x == 9 && y == 2))
        d.bits[static_cast<size_t>(y * d.bytesPerRow + x / 8)] &=
            static_cast<uint8_t>(~(0x80 >> (x % 8)));
  // Pixels per metre: 300 / 0.0254 rounds to 11811.
  d.xResolution = d.yResolution = 11811;
  return d;
}

bool Black(const raster::RasterDesc& d, int x, int y) {
  return !((d.bits[static_cast<size_t>(y * d.bytesPerRow + x / 8)] >> (7 - x % 8)) & 1);
}

// Tied to the 19 x 5 of Sample, and blind to the padding bits. Black does no bounds check, so the
// tests assert that the read succeeded before they call this.
void ExpectSamePixels(const raster::RasterDesc& got, const raster::RasterDesc& want) {
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 19; ++x) EXPECT_EQ(Black(got, x, y), Black(want, x, y)) << x << "," << y;
}

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The unnamed stream closes at the end of the statement, so the bytes are in the file before a
// reader opens it. Opening also truncates, which matters where one name is reused for contents of
// different lengths.
void Put(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

using Writer = bool (*)(raster::RasterState&, std::span<const uint8_t>, const raster::RasterDesc&,
                        const std::string&);

struct Variant {
  const char* name;
  Writer write;
  uint32_t header;
  uint32_t offset;
  bool keepsResolution;
};
// The offset is the 14-byte file header, the info header and a palette of two entries: 14 + 12 + 2
// * 3 = 32 and 14 + 64 + 2 * 4 = 86. The 12-byte header has no resolution fields, so that variant
// reads back 0.
constexpr Variant kVariants[] = {
    {"OS/2 1.x", WriteOs2v1BmpFile, 12, 32, false},
    {"OS/2 2.x", WriteOs2v2BmpFile, 64, 86, true},
};

TEST(Os2Bmp, HeadersAndRoundTrip) {
  TempDir dir;
  const raster::RasterDesc d = Sample();
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    const std::string file = (dir.path / "A.BMP").string();
    raster::RasterState state;
    ASSERT_TRUE(v.write(state, d.bits, d, file));
    const std::vector<uint8_t> b = Bytes(file);
    // 19 pixels take 3 bytes, padded to 4 a row, which makes 52 or 106 bytes in all.
    ASSERT_EQ(b.size(), v.offset + 4u * 5u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(b[2] | b[3] << 8, static_cast<int>(b.size()));
    EXPECT_EQ(b[10], v.offset);
    EXPECT_EQ(b[14], v.header);
    // Bottom row first: the lowest row is all frame.
    EXPECT_EQ(b[v.offset], 0x00);
    EXPECT_EQ(b[v.offset + 2], 0x1F);  // pixels 16..18 black, the rest padding

    raster::RasterDesc back;
    ASSERT_TRUE(ReadAnyBmpFile(state, file, back)) << state.lastRasterMessage;
    EXPECT_EQ(back.width, 19);
    EXPECT_EQ(back.height, 5);
    EXPECT_EQ(back.xResolution, v.keepsResolution ? 11811 : 0);
    ExpectSamePixels(back, d);
  }
}

// netpbm's PBM of our OS/2 1.x file must show the same pixels (1 = black).
// The 2.x header is not checked there: bmptopnm takes its sizes as 16-bit
// words, where the 2.x header has 32-bit ones.
TEST(Os2Bmp, NetpbmReadsWhatWeWrite) {
  if (!fs::exists("/usr/bin/bmptopnm")) GTEST_SKIP() << "netpbm not installed";
  TempDir dir;
  const raster::RasterDesc d = Sample();
  for (const Variant& v : {kVariants[0]}) {
    SCOPED_TRACE(v.name);
    const fs::path file = dir.path / "N.BMP";
    raster::RasterState state;
    ASSERT_TRUE(v.write(state, d.bits, d, file.string()));
    const std::optional<std::string> pbm = test::NetpbmOutput("/usr/bin/bmptopnm", file.string());
    ASSERT_TRUE(pbm.has_value());
    const std::string& out = *pbm;
    const std::string head = "P4\n19 5\n";
    ASSERT_EQ(out.substr(0, head.size()), head);
    // PBM pads a row only to a whole byte, so it has 3 bytes where the BMP has 4. Its rows run top
    // down, so y needs no flip below.
    ASSERT_EQ(out.size(), head.size() + 3 * 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 19; ++x) {
        const auto byte =
            static_cast<uint8_t>(out[head.size() + static_cast<size_t>(y * 3 + x / 8)]);
        EXPECT_EQ(((byte >> (7 - x % 8)) & 1) != 0, Black(d, x, y)) << x << "," << y;
      }
  }
}

TEST(Os2Bmp, InvertedPaletteStillGivesBlackInk) {
  TempDir dir;
  const raster::RasterDesc d = Sample();
  const fs::path file = dir.path / "I.BMP";
  raster::RasterState state;
  ASSERT_TRUE(WriteOs2v1BmpFile(state, d.bits, d, file.string()));
  std::vector<uint8_t> b = Bytes(file);
  // The palette starts at 14 + 12 = 26, the pixels at 32. Inverting both leaves the picture as it
  // was: a black pixel changes from index 0 to index 1, and entry 1 is now the black one. A reader
  // that ignored the palette would return a negative.
  for (size_t i = 26; i < 32; ++i) b[i] = static_cast<uint8_t>(~b[i]);  // white first, then black
  for (size_t i = 32; i < b.size(); ++i) b[i] = static_cast<uint8_t>(~b[i]);
  Put(file, b);
  raster::RasterDesc back;
  ASSERT_TRUE(ReadAnyBmpFile(state, file.string(), back));
  ExpectSamePixels(back, d);
}

TEST(Os2Bmp, BadFilesAreRefusedWithAMessage) {
  TempDir dir;
  const raster::RasterDesc d = Sample();
  const fs::path good = dir.path / "G.BMP";
  raster::RasterState state;
  ASSERT_TRUE(WriteOs2v1BmpFile(state, d.bits, d, good.string()));
  const std::vector<uint8_t> base = Bytes(good);
  // Offsets into the 52-byte 1.x file: width at 18, planes at 22, bits a pixel at 24. With -1 the
  // file ends at the offset, so the first case keeps two of the five pixel rows.
  const test::ByteMutation cases[] = {
      {"cut in the pixels", 40, -1},    {"cut in the palette", 28, -1},
      {"cut in the header", 20, -1},    {"width 0", 18, 0},
      {"4 bits a pixel", 24, 4},        {"two planes", 22, 2},
      {"offset past the end", 10, 200}, {"not BM", 0, 'X'},
  };
  for (const test::ByteMutation& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = test::Mutated(base, c);
    // The width is a 16-bit field and the mutation sets only its low byte.
    if (c.at == 18) b[19] = 0;
    const fs::path file = dir.path / "B.BMP";
    Put(file, b);
    raster::RasterDesc back;
    // A new state for each file, so that a message left by an earlier case cannot pass for this
    // one's.
    raster::RasterState s;
    EXPECT_FALSE(ReadAnyBmpFile(s, file.string(), back));
    EXPECT_FALSE(s.lastRasterMessage.empty());
    EXPECT_TRUE(back.bits.empty());
  }
}

}  // namespace
}  // namespace pixtra::editor
