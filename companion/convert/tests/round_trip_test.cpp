// Every readable format written and read back keeps the drawing: its
// rendering matches the original's, and the formats that keep entities
// (VAF, DXF) keep every line, arc and Bezier.

#include <gtest/gtest.h>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

using namespace testing;

// Tally of a drawing's segments by kind. In an expected value, negative beziers mean that the
// format turns curves into lines, so the exact number of lines is not fixed.
struct Counts {
  int lines = 0, arcs = 0, beziers = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};
std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << c.lines << " lines, " << c.arcs << " arcs, " << c.beziers << " Beziers";
}
Counts CountOf(const Drawing& d) {
  Counts c;
  for (const Segment& s : d.segments) {
    if (std::holds_alternative<LineSegment>(s))
      ++c.lines;
    else if (std::holds_alternative<ArcSegment>(s))
      ++c.arcs;
    else
      ++c.beziers;
  }
  return c;
}

// Scales by the drawing's own resolution to 3937 pixels per metre (100 dpi), so drawings read back
// at another resolution still compare: 7874 gives a scale of 0.5. The wide stroke keeps small
// shifts from ruling the score: a quarter pixel sideways leaves 11.75 / 12.25 = 0.96 of a 12 pixel
// line, but only 0.6 of a 1 pixel line.
InkImage Render(const Drawing& d, double width = 12) {
  Result<InkImage> img = RenderInk(d, {1.0 * 3937 / d.ppmX, width, 20});
  EXPECT_TRUE(img.ok()) << img.message();
  return img.value();
}

struct RoundTripCase {
  char format;
  ConvertSettings settings;
  double minIoU;                 // against the original, both rendered in the same frame
  bool aligned;                  // the format keeps no image frame: compare by the ink box
  std::optional<Counts> counts;  // Beziers flattened when counts->beziers < 0
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.format << ' ' << c.settings; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Writes the sample, reads it back with the same settings and checks twice: by segment counts,
// where the case gives them, and by the overlap of both renderings.
TEST_P(RoundTrip, KeepsTheDrawing) {
  const RoundTripCase& c = GetParam();
  TempDir dir;
  Drawing original = SampleDrawing();
  auto file = dir / "out";
  Status w = WriteDrawing(c.format, original, c.settings, file);
  ASSERT_TRUE(w.ok()) << w.message();
  ConvertSettings readSettings = c.settings;
  // Set for reading only; the file is written with the case's own settings.
  readSettings.dpi = 100;
  Result<Drawing> back = ReadDrawing(c.format, ReadBytes(file), readSettings);
  ASSERT_TRUE(back.ok()) << back.message();
  if (c.counts) {
    Counts got = CountOf(back.value());
    if (c.counts->beziers < 0) {  // Beziers became lines
      EXPECT_EQ(got.arcs, c.counts->arcs) << back.value();
      EXPECT_EQ(got.beziers, 0) << back.value();
      // Strictly more than the sample's 7 lines, since both flattened curves must have added some,
      // while the 4 arcs have to survive as arcs.
      EXPECT_GT(got.lines, c.counts->lines) << back.value();
    } else {
      EXPECT_EQ(got, *c.counts) << back.value();
    }
  }
  InkImage a = Render(original), b = Render(back.value());
  double iou = c.aligned ? AlignedIoU(a, b) : IoU(a, b);
  EXPECT_GE(iou, c.minIoU) << back.value();
}

ConvertSettings Dxf(DxfVersion v, DxfCurves curves) {
  ConvertSettings s;
  s.dxfVersion = v;
  s.dxfCurves = curves;
  return s;
}

// Has to match what SampleDrawing builds; the literal 7 and 4 in the cases below repeat these
// numbers.
const Counts kSampleCounts{7, 4, 2};

// VAF must reproduce the ink exactly (1.0), the others nearly. EPS gives no counts, so only its
// ink is compared.
INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTrip,
    ::testing::Values(RoundTripCase{'V', {}, 1.0, false, kSampleCounts},
                      RoundTripCase{'D', {}, 0.97, false, Counts{7, 4, -1}},
                      RoundTripCase{'D', Dxf(DxfVersion::R2000, DxfCurves::Polyline), 0.97, false,
                                    Counts{7, 4, -1}},
                      RoundTripCase{'D', Dxf(DxfVersion::R2000, DxfCurves::Spline), 0.97, false,
                                    kSampleCounts},
                      RoundTripCase{'G', {}, 0.95, true, Counts{7, 4, -1}},
                      RoundTripCase{'W', {}, 0.95, false, Counts{7, 4, -1}},
                      RoundTripCase{'P', {}, 0.95, true, Counts{7, 4, -1}},
                      RoundTripCase{'E', {}, 0.95, true, std::nullopt}),
    [](const auto& info) {
      const RoundTripCase& c = info.param;
      std::string name(1, c.format);
      // DXF occurs three times and test names must be unique, so its letter alone is not enough. A
      // further DXF case needs another pair of version and curves.
      if (c.format == 'D') {
        name += c.settings.dxfVersion == DxfVersion::R12 ? "_R12" : "_R2000";
        name += c.settings.dxfCurves == DxfCurves::Spline ? "_Spline" : "_Polyline";
      }
      return name;
    });

}  // namespace
}  // namespace pixtra::convert
