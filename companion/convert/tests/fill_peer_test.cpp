// Filled outlines as the page formats' readers draw them: a ring traced in
// outline mode is two filled objects, the outer boundary and the hole's.
// Rendered by each peer the ring is ink and its hole stays open; with
// `outlines = stroke` only the two boundaries are drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "convert_fixtures.h"

namespace pixtra::convert {
namespace {

using namespace testing;

// 100 × 100 pixels at 100 dpi: circles of radius 40 and 20 round (50, 50),
// the outer one counterclockwise, the hole clockwise, each one filled object.
Drawing Ring() {
  Drawing d;
  d.width = d.height = 100;
  d.ppmX = d.ppmY = 3937;
  for (double r : {40.0, 20.0}) {
    size_t first = d.segments.size();
    bool back = r < 30;
    d.segments.push_back(A(50, 50, r, 0, 180, back));
    d.segments.push_back(A(50, 50, r, 180, 360, back));
    if (back) std::swap(d.segments[first], d.segments[first + 1]);
    d.objects.push_back({first, d.segments.size(), true});
  }
  return d;
}

struct FillCase {
  const char* name;
  char target;
  const char* peer;
  const char* command;  // %IN%, %OUT%, %DIR% as in the peer rendering test
  PageWriter writer = PageWriter::Direct;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

std::string Put(std::string s, const std::string& key, const std::string& value) {
  for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  return s;
}

size_t InkCount(const InkImage& img) {
  size_t n = 0;
  for (uint8_t v : img.ink) n += v != 0;
  return n;
}

class FilledRing : public ::testing::TestWithParam<FillCase> {};

TEST_P(FilledRing, IsInkWithItsHoleOpenOrTwoStrokes) {
  const FillCase& c = GetParam();
  ASSERT_EQ(RunCommand(std::string("command -v ") + c.peer + " >/dev/null 2>&1"), 0) << c.peer;
  TempDir dir;
  for (bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "fill" : "stroke");
    ConvertSettings settings;
    settings.fillOutlines = fill;
    settings.lineWidth = 0.5;
    settings.pageWriter = c.writer;
    auto out = dir / (std::string("ring.") + c.target);
    ASSERT_TRUE(WriteDrawing(c.target, Ring(), settings, out).ok());
    std::string peer = Put(Put(Put(c.command, "%IN%", Quote(out)), "%OUT%", Quote(dir / "p.pnm")),
                           "%DIR%", dir.path().string());
    ASSERT_EQ(RunCommand("(" + peer + ") >/dev/null 2>&1"), 0) << peer;
    InkImage img = LoadPnm(dir / "p.pnm");
    ASSERT_GT(img.width, 0);
    Box box = InkBox(img);
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(box.maxX - box.minX, 80, 3);
    const int cx = int(std::lround((box.minX + box.maxX) / 2));
    const int cy = int(std::lround((box.minY + box.maxY) / 2));
    EXPECT_FALSE(img.At(cx, cy)) << "the hole is open";
    const double ring = std::numbers::pi * (40 * 40 - 20 * 20);
    if (fill) {
      EXPECT_TRUE(img.At(cx, cy - 30)) << "the ring is ink";
      EXPECT_NEAR(double(InkCount(img)), ring, 0.05 * ring);
    } else {
      EXPECT_FALSE(img.At(cx, cy - 30)) << "only the boundaries are drawn";
      EXPECT_LT(double(InkCount(img)), 0.35 * ring);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, FilledRing,
    ::testing::Values(
        FillCase{"SvgByRsvg", 'S', "rsvg-convert",
                 "rsvg-convert --dpi-x 100 --dpi-y 100 -b white %IN% -o %DIR%/p.png"
                 " && pngtopnm %DIR%/p.png > %OUT%"},
        FillCase{"PdfByPdftoppm", 'F', "pdftoppm",
                 "pdftoppm -r 100 -gray -singlefile %IN% %DIR%/p && mv %DIR%/p.pgm %OUT%"},
        FillCase{
            "EpsByGhostscript", 'E', "gs",
            "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -dGraphicsAlphaBits=4 -sDEVICE=pgmraw -r100 "
            "-sOutputFile=%OUT% %IN%"},
        FillCase{"CairoSvgByRsvg", 'S', "rsvg-convert",
                 "rsvg-convert --dpi-x 100 --dpi-y 100 -b white %IN% -o %DIR%/p.png"
                 " && pngtopnm %DIR%/p.png > %OUT%",
                 PageWriter::Cairo},
        FillCase{"CairoPdfByPdftoppm", 'F', "pdftoppm",
                 "pdftoppm -r 100 -gray -singlefile %IN% %DIR%/p && mv %DIR%/p.pgm %OUT%",
                 PageWriter::Cairo}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::convert

namespace pixtra::convert {
namespace {

// The metafile holds the ring as one POLYPOLYGON of two polygons, drawn with
// the alternate fill so the hole stays open; with strokes asked for, none.
TEST(FilledRingWmf, IsOnePolyPolygonWithTheAlternateFill) {
  TempDir dir;
  for (bool fill : {true, false}) {
    ConvertSettings settings;
    settings.fillOutlines = fill;
    ASSERT_TRUE(WriteDrawing('W', Ring(), settings, dir / "ring.wmf").ok());
    const std::vector<uint8_t> b = ReadBytes(dir / "ring.wmf");
    int polyPolygons = 0, polygonsInIt = 0;
    bool alternate = false;
    for (size_t at = 22 + 18; at + 6 <= b.size();) {  // placeable header, then the header
      const uint32_t words = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
      const uint16_t function = uint16_t(b[at + 4] | b[at + 5] << 8);
      if (function == 0x0538) ++polyPolygons, polygonsInIt = b[at + 6] | b[at + 7] << 8;
      if (function == 0x0106) alternate = (b[at + 6] | b[at + 7] << 8) == 1;
      if (function == 0 || words < 3) break;
      at += size_t(words) * 2;
    }
    EXPECT_EQ(polyPolygons, fill ? 1 : 0);
    if (fill) {
      EXPECT_EQ(polygonsInIt, 2);
      EXPECT_TRUE(alternate);
    }
  }
}

}  // namespace
}  // namespace pixtra::convert
