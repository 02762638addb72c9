// The HPGL reader on what plotter files hold: absolute and relative pen
// moves, arcs and circles, and the job-language and escape wrapping that
// printer drivers put around HP-GL/2.

#include <gtest/gtest.h>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

struct HpglCase {
  const char* name;
  std::string text;
  int lines, arcs;
  Point firstStep;  // end minus start of the first segment, plotter units (40 per mm), y up
};
void PrintTo(const HpglCase& c, std::ostream* os) { *os << c.name; }

class HpglReader : public ::testing::TestWithParam<HpglCase> {};

TEST_P(HpglReader, ReadsTheStrokes) {
  const HpglCase& c = GetParam();
  ConvertSettings s;
  s.dpi = 254;  // 10 pixels per mm: 4 plotter units per pixel
  Result<Drawing> d =
      ReadDrawing('P', {reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()}, s);
  ASSERT_TRUE(d.ok()) << d.message();
  int lines = 0, arcs = 0;
  for (const Segment& seg : d.value().segments) {
    lines += std::holds_alternative<LineSegment>(seg);
    arcs += std::holds_alternative<ArcSegment>(seg);
  }
  EXPECT_EQ(lines, c.lines) << d.value();
  EXPECT_EQ(arcs, c.arcs) << d.value();
  ASSERT_FALSE(d.value().segments.empty());
  Point from = StartOf(d.value().segments.front()), to = EndOf(d.value().segments.front());
  EXPECT_NEAR(to.x - from.x, c.firstStep.x / 4, 0.1) << d.value();
  EXPECT_NEAR(to.y - from.y, -c.firstStep.y / 4, 0.1) << d.value();
}

INSTANTIATE_TEST_SUITE_P(
    Files, HpglReader,
    ::testing::Values(
        HpglCase{"Absolute", "IN;SP1;PU0,0;PD400,0,400,400;PU;", 2, 0, {400, 0}},
        HpglCase{"Relative", "IN;PA;PU100,100;PR;PD300,0,0,300;PA;PU;", 2, 0, {300, 0}},
        HpglCase{"PenDownWithoutPoints", "IN;PU0,400;PD;PA400,400;", 1, 0, {400, 0}},
        HpglCase{"ArcAndCircle", "IN;PU400,0;PD;AA0,0,90;PU800,800;CI200;", 0, 2, {-400, 400}},
        HpglCase{"SpacesAndNoSemicolons", "IN SP1 PU 0 0 PD 400 0 PU", 1, 0, {400, 0}},
        HpglCase{"Label", "IN;PU0,0;LBtext; with PD;\x03PD0,400;", 1, 0, {0, 400}},
        HpglCase{"PrinterJobWrapping",
                 "\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=HPGL2\n\x1b"
                 "E\x1b%0BBP1,\"plan\";IN;"
                 "PU0,0;PD400,0;\x1b%0A\x1b"
                 "E\x1b%-12345X",
                 1,
                 0,
                 {400, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::convert
