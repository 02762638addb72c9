// The GEM metafile as other GEM programs expect it (no Debian program reads
// one, so the bytes are checked against the published layout): the 24-word
// header with page size and coordinate window, attribute calls, and the
// polyline and arc records with their counts.

#include <gtest/gtest.h>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

using namespace testing;

std::vector<int16_t> Words(const std::vector<uint8_t>& b) {
  std::vector<int16_t> w(b.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = int16_t(b[2 * i] | b[2 * i + 1] << 8);
  return w;
}

TEST(GemMetafile, HeaderAndRecords) {
  TempDir dir;
  Drawing d;
  d.width = 400;
  d.height = 200;
  d.ppmX = d.ppmY = 3937;  // 100 dpi: 400 pixels are 101.6 mm
  d.segments = {L(10, 20, 110, 20), L(110, 20, 110, 120), A(200, 100, 50, 0, 90)};
  d.objects = {{0, 2}};
  ASSERT_TRUE(WriteDrawing('G', d, {}, dir / "a.gem").ok());
  std::vector<int16_t> w = Words(ReadBytes(dir / "a.gem"));
  ASSERT_GE(w.size(), 24u);
  EXPECT_EQ(w[0], -1);
  EXPECT_EQ(w[1], 24);    // header words
  EXPECT_EQ(w[3], 0);     // normalised device coordinates, y up
  EXPECT_EQ(w[8], 1016);  // page width, tenths of a millimetre
  EXPECT_EQ(w[9], 508);
  EXPECT_EQ((std::vector<int16_t>{w[10], w[11], w[12], w[13]}),
            (std::vector<int16_t>{0, 0, 400, 200}));
  std::vector<int16_t> body(w.begin() + 24, w.end());
  // Line width (1 unit for 0.25 mm at 100 dpi), colour 1, round ends.
  std::vector<int16_t> expected = {
      16, 1, 0, 0, 1, 0, 17, 0, 1, 0, 1, 108, 0, 2, 0, 2, 2,
      // one polyline of three vertices, y measured upwards
      6, 3, 0, 0, 10, 180, 110, 180, 110, 80,
      // the arc: GDP 2, centre, radius in the fourth point, 0..90 degrees
      11, 4, 2, 2, 200, 100, 0, 0, 0, 0, 50, 0, 0, 900, -1};
  EXPECT_EQ(body, expected);
}

}  // namespace
}  // namespace pixtra::convert
