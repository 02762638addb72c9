// "TIFF gepackt": PackBits rows, read back by the suite's TIFF reader and by
// libtiff (through netpbm's tifftopnm).

#include "editor/packed_tiff.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "netpbm_output.h"
#include "raster/raster_codecs.h"

namespace pixtra::editor {
namespace {

namespace fs = std::filesystem;

// Each expected value is a series of count bytes with their data. A count byte n from 0 to 127 is
// followed by n + 1 literal bytes. A negative one repeats the next byte 1 - n times: 0xFE is -2,
// so 0xAA comes three times, and 0xFF is -1, a run of two.
TEST(PackedTiff, PackBitsRows) {
  struct Case {
    const char* name;
    std::vector<uint8_t> row, packed;
  };
  const Case cases[] = {
      {"run then literals", {0xAA, 0xAA, 0xAA, 0x01, 0x02}, {0xFE, 0xAA, 0x01, 0x01, 0x02}},
      {"literals then run", {0x01, 0x02, 0x07, 0x07}, {0x01, 0x01, 0x02, 0xFF, 0x07}},
      {"one byte", {0x55}, {0x00, 0x55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out;
    PackBitsRow(c.row, out);
    EXPECT_EQ(out, c.packed);
  }
}

// 1203 pixels wide (151 bytes a row): white rows (runs longer than 128),
// a row of changing bytes (literals longer than 128) and a mixed row.
raster::RasterDesc Sample() {
  raster::RasterDesc d;
  // 1203 pixels need 150 full bytes and 3 bits more, hence 151 bytes.
  raster::SetDescSize(d, 1203, 4);
  d.bits.assign(d.imageSize, 0xFF);
  for (int x = 0; x < d.bytesPerRow; ++x) {
    // Neighbouring bytes differ by 7 modulo 256, so this row holds no run at all.
    d.bits[static_cast<size_t>(d.bytesPerRow + x)] = static_cast<uint8_t>(x * 7 + 1);
    // Three black bytes at every 40th position break the white row into short runs.
    if (x % 40 < 3) d.bits[static_cast<size_t>(2 * d.bytesPerRow + x)] = 0;
  }
  d.xResolution = d.yResolution = 11811;
  return d;
}

// A set bit is white, and the highest bit of a byte is its leftmost pixel.
bool Black(const uint8_t* bits, int stride, int x, int y) {
  return !((bits[static_cast<size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1);
}

TEST(PackedTiff, ReadBackByTheTiffReaderAndLibtiff) {
  const fs::path dir = fs::temp_directory_path() / ("packtiff-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "P.TIF").string();
  const raster::RasterDesc d = Sample();
  raster::RasterState state;
  ASSERT_TRUE(WritePackedTiffFile(state, d.bits, d, file));
  // The four rows take 604 bytes unpacked. The two white rows must save more than the literal row
  // adds in count bytes.
  EXPECT_LT(fs::file_size(file), 186u + 4u * 151u);

  raster::RasterDesc back;
  ASSERT_TRUE(raster::ReadTiffFile(state, file, back)) << state.lastRasterMessage;
  EXPECT_EQ(back.width, 1203);
  EXPECT_EQ(back.height, 4);
  EXPECT_EQ(back.xResolution, 11811);
  // Comparing pixels instead of bytes keeps the unused bits after pixel 1203 and a different row
  // stride out of the result.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 1203; ++x)
      ASSERT_EQ(Black(back.bits.data(), back.bytesPerRow, x, y),
                Black(d.bits.data(), d.bytesPerRow, x, y))
          << x << "," << y;

  if (fs::exists("/usr/bin/tifftopnm")) {
    const std::optional<std::string> converted =
        test::NetpbmOutput("/usr/bin/tifftopnm -byrow", file);
    ASSERT_TRUE(converted.has_value());
    const std::string& out = *converted;
    const std::string head = "P4\n1203 4\n";
    ASSERT_EQ(out.substr(0, head.size()), head);
    ASSERT_EQ(out.size(), head.size() + 4 * 151);
    const auto* pbm = reinterpret_cast<const uint8_t*>(out.data() + head.size());
    // PBM stores black as 1, the reverse of the descriptor's bits, so one side is negated.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 1203; ++x)
        ASSERT_EQ(!Black(pbm, 151, x, y), Black(d.bits.data(), d.bytesPerRow, x, y))
            << x << "," << y;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pixtra::editor
