// The EPS reader on the path part of PostScript as EPS writers use it:
// abbreviations of the prolog, the transformation matrix, arcs, relative
// moves, closepath and the DOS binary header.

#include <gtest/gtest.h>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

// One EPS text and what it must yield. The counts cover the whole drawing, but geometry is checked
// on the first segment only, as end minus start, so where the page origin falls does not matter.
struct EpsCase {
  const char* name;
  std::string text;
  int lines, arcs, beziers;
  Point firstStep;  // end minus start of the first segment, in points, y up
};
void PrintTo(const EpsCase& c, std::ostream* os) { *os << c.name; }

std::string Eps(const std::string& body) {
  return "%!PS-Adobe-3.0 EPSF-3.0\n" + body + "\nshowpage\n";
}

// Puts a 30-byte binary header before the PostScript: four signature bytes, the offset 30 and the
// text's length as 32-bit numbers, then zeros. The offset has to equal the header's size because
// the text is appended right behind it.
std::string WithDosHeader(const std::string& ps) {
  std::string h = "\xC5\xD0\xD3\xC6";
  auto u32 = [&](uint32_t v) {
    // Low byte first, so 30 is stored as 1E 00 00 00.
    for (int i = 0; i < 4; ++i) h += char(v >> (8 * i));
  };
  u32(30), u32(uint32_t(ps.size()));
  while (h.size() < 30) h += '\0';
  return h + ps;
}

class EpsReader : public ::testing::TestWithParam<EpsCase> {};

TEST_P(EpsReader, ReadsThePaths) {
  const EpsCase& c = GetParam();
  ConvertSettings s;
  s.dpi = 72;  // one pixel per point
  Result<Drawing> d =
      ReadDrawing('E', {reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()}, s);
  ASSERT_TRUE(d.ok()) << d.message();
  int lines = 0, arcs = 0, beziers = 0;
  for (const Segment& seg : d.value().segments) {
    lines += std::holds_alternative<LineSegment>(seg);
    arcs += std::holds_alternative<ArcSegment>(seg);
    beziers += std::holds_alternative<BezierSegment>(seg);
  }
  EXPECT_EQ(lines, c.lines) << d.value();
  EXPECT_EQ(arcs, c.arcs) << d.value();
  EXPECT_EQ(beziers, c.beziers) << d.value();
  // The calls to front() below need at least one segment.
  ASSERT_FALSE(d.value().segments.empty());
  Point from = StartOf(d.value().segments.front()), to = EndOf(d.value().segments.front());
  // 72 / 0.0254 is 2834.6, held as the whole number 2834, so a point is 0.99977 pixel and 40
  // points come to 39.991. Left out, this factor alone would use up nearly all of the 0.01
  // tolerance.
  double k = 2834.0 / 1000 * 25.4 / 72;  // 72 dpi is 2834 pixels per metre
  EXPECT_NEAR(to.x - from.x, c.firstStep.x * k, 0.01) << d.value();
  // Drawing y runs down and PostScript y runs up, hence the minus sign.
  EXPECT_NEAR(to.y - from.y, -c.firstStep.y * k, 0.01) << d.value();
}

// In the matrix case 10 units under a scale of 2 give a step of 20 points, and closepath supplies
// the third line. The first arc runs from (70, 50) to (50, 70), hence (-20, 20). The case names
// become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, EpsReader,
    ::testing::Values(
        EpsCase{"PlainOperators",
                Eps("newpath 10 10 moveto 50 10 lineto 50 50 lineto stroke"),
                2,
                0,
                0,
                {40, 0}},
        EpsCase{"PrologAbbreviations",
                Eps("/m { moveto } bind def /l { lineto } bind def /c { curveto } bind def\n"
                    "/S { stroke } bind def /L /lineto load def\n"
                    "10 10 m 20 10 l 30 20 40 20 50 10 c 50 0 L S"),
                2,
                0,
                1,
                {10, 0}},
        EpsCase{
            "MatrixAndRelativeMoves",
            Eps("gsave 100 100 translate 2 2 scale 0 0 moveto 10 0 rlineto 0 10 rlineto closepath "
                "stroke grestore"),
            3,
            0,
            0,
            {20, 0}},
        EpsCase{"FlippedMatrixLikeCairo",
                Eps("q 1 0 0 -1 0 100 cm 10 10 m 40 10 l S Q"),
                1,
                0,
                0,
                {30, 0}},
        EpsCase{"ArcsBothWays",
                Eps("newpath 50 50 20 0 90 arc stroke newpath 50 50 20 90 0 arcn stroke"),
                0,
                2,
                0,
                {-20, 20}},
        EpsCase{"DosBinaryHeader",
                WithDosHeader(Eps("0 0 moveto 0 30 lineto stroke")),
                1,
                0,
                0,
                {0, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::convert
