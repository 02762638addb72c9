/*
 * Checks the drawing primitives, the lettering, the PBM output and the sample generators by
 * inspecting the pixels they leave. Thin strokes are judged by topology: the helpers count
 * connected figures, neighbours and solid 2x2 blocks, which together tell a clean one-pixel chain
 * from a thick, broken or branching one. Fills are compared with small ASCII pictures, and thick
 * strokes are measured by counting ink along a row or column. The sheet test goes the other way
 * and looks for ink where the recorded geometry says it should be.
 */
#include "app/sample_drawings.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

namespace fs = std::filesystem;
using namespace pixtra::sample;

namespace {

// Turns a picture into a canvas, '*' being ink and other characters blank. The first row sets the
// width, so no later row may be shorter; the final newline adds no row.
SampleCanvas FromAscii(const std::string& art) {
  std::vector<std::string> rows;
  std::istringstream in(art);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  SampleCanvas c(rows.empty() ? 0 : static_cast<int>(rows[0].size()),
                 static_cast<int>(rows.size()));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) c.Set(x, y, rows[y][x] == '*');
  }
  return c;
}

int Neighbours(const SampleCanvas& c, int x, int y) {
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) n += (dx || dy) && c.At(x + dx, y + dy);
  }
  return n;
}

// Counts 8-connected figures by flood fill with an explicit stack, so a large figure cannot
// exhaust the call stack. Pixels that touch only at a corner belong together.
int Components(const SampleCanvas& c) {
  std::vector<uint8_t> seen(c.ink.size());
  int count = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (!c.At(x, y) || seen[y * c.width + x]) continue;
      ++count;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[y * c.width + x] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int qx = px + dx, qy = py + dy;
            // At is asked before seen is indexed, since qx and qy may lie outside the canvas.
            // Marking a pixel when it is pushed, not when popped, keeps it from being stacked
            // twice.
            if (c.At(qx, qy) && !seen[qy * c.width + qx]) {
              seen[qy * c.width + qx] = 1;
              stack.push_back({qx, qy});
            }
          }
        }
      }
    }
  }
  return count;
}

// Pixels with the given number of neighbours.
int CountWithNeighbours(const SampleCanvas& c, int n) {
  int count = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) count += c.At(x, y) && Neighbours(c, x, y) == n;
  }
  return count;
}

// Counts solid 2x2 squares, overlapping ones included: a filled 3x3 area gives 4. Zero means that
// no stroke is two pixels thick over a length of two.
int Blocks2x2(const SampleCanvas& c) {
  int count = 0;
  for (int y = 0; y + 1 < c.height; ++y) {
    for (int x = 0; x + 1 < c.width; ++x) {
      count += c.At(x, y) && c.At(x + 1, y) && c.At(x, y + 1) && c.At(x + 1, y + 1);
    }
  }
  return count;
}

struct ThinCurveCase {
  const char* name;
  void (*draw)(SampleCanvas&);
  // A closed curve must have no end pixels, an open one exactly two.
  bool closed;
};

// The curves have to fit the 64 x 64 canvas of the test and must not cross themselves, because a
// crossing pixel has more than two neighbours.
const ThinCurveCase kThinCurves[] = {
    {"horizontal",
     [](SampleCanvas& c) {
       DrawLine(c, {3, 20}, {60, 20});
     },
     false},
    {"steep",
     [](SampleCanvas& c) {
       DrawLine(c, {30, 2}, {37, 62});
     },
     false},
    {"shallow",
     [](SampleCanvas& c) {
       DrawLine(c, {2, 30}, {61, 21.4});
     },
     false},
    {"diagonal",
     [](SampleCanvas& c) {
       DrawLine(c, {60, 2}, {2, 60});
     },
     false},
    {"thirty_degrees",
     [](SampleCanvas& c) {
       DrawLine(c, {2, 40}, {55, 9.4});
     },
     false},
    {"polyline_corners",
     [](SampleCanvas& c) {
       DrawPolyline(c, {{5, 5}, {40, 12}, {20, 40}, {58, 58}});
     },
     false},
    {"arc",
     [](SampleCanvas& c) {
       DrawArc(c, {32, 32}, 25, 30, 200);
     },
     false},
    {"arc_clockwise",
     [](SampleCanvas& c) {
       DrawArc(c, {32, 32}, 14.5, 90, -135);
     },
     false},
    {"circle_small",
     [](SampleCanvas& c) {
       DrawCircle(c, {32, 32}, 4);
     },
     true},
    {"circle_mid",
     [](SampleCanvas& c) {
       DrawCircle(c, {32.3, 31.6}, 17);
     },
     true},
    {"circle_large",
     [](SampleCanvas& c) {
       DrawCircle(c, {32, 32}, 30);
     },
     true},
    {"rotated_rectangle",
     [](SampleCanvas& c) {
       DrawPolyline(c, {{10, 20}, {45, 8}, {55, 38}, {20, 50}}, 1, true);
     },
     true},
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name instead of
// the raw bytes of the struct.
void PrintTo(const ThinCurveCase& c, std::ostream* out) { *out << c.name; }

class ThinCurve : public testing::TestWithParam<ThinCurveCase> {};

TEST_P(ThinCurve, IsOneMinimal8ConnectedChain) {
  SampleCanvas c(64, 64);
  GetParam().draw(c);
  ASSERT_GT(c.InkCount(), 8u);
  EXPECT_EQ(Components(c), 1) << c;
  EXPECT_EQ(Blocks2x2(c), 0) << c;
  const int ends = CountWithNeighbours(c, 1);
  const int inner = CountWithNeighbours(c, 2);
  EXPECT_EQ(ends, GetParam().closed ? 0 : 2) << c;
  // No pixel may have zero or more than two neighbours. This also catches a needless stair corner
  // that Blocks2x2 misses: in (0,0), (1,0), (1,1), (2,1) the pixel (1,0) has three neighbours.
  EXPECT_EQ(static_cast<size_t>(ends + inner), c.InkCount()) << c;
}

// The case names become part of the test names, so they must be unique and free of blanks and
// dashes.
INSTANTIATE_TEST_SUITE_P(Primitives, ThinCurve, testing::ValuesIn(kThinCurves),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameterised cases are registered as Primitives/ThinCurve, so this plain TEST does not
// clash with their fixture.
TEST(ThinCurve, LineHitsBothEndPixels) {
  SampleCanvas c(20, 20);
  DrawLine(c, {2, 3}, {17, 11});
  EXPECT_TRUE(c.At(2, 3));
  EXPECT_TRUE(c.At(17, 11));
  EXPECT_EQ(c.InkCount(), 16u);  // one pixel per column of a shallow line
}

TEST(ThinCurve, CircleStaysOnItsRadius) {
  for (double r : {5.0, 12.5, 40.0, 100.0}) {
    SampleCanvas c(220, 220);
    DrawCircle(c, {110, 110}, r);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (c.At(x, y)) {
          // Each ink pixel may be off the ideal circle by at most one pixel; ASSERT stops at the
          // first stray one instead of reporting hundreds.
          ASSERT_NEAR(std::hypot(x - 110.0, y - 110.0), r, 1.0) << "r=" << r;
        }
      }
    }
  }
}

TEST(ThickStroke, CrossSectionsHaveTheWidth) {
  struct Row {
    double width;
    int expected;
  };
  // The strokes are centred on a pixel, so an even width comes out odd: width 8 reaches 4 to
  // either side of row 20, and rows 16 to 24 make 9.
  for (Row row : {Row{3, 3}, Row{5, 5}, Row{8, 9}}) {
    SampleCanvas c(40, 40);
    DrawLine(c, {5, 20}, {34, 20}, row.width);
    DrawLine(c, {20, 5}, {20, 34}, row.width);
    int across = 0, vertical = 0;
    for (int i = 0; i < 40; ++i) {
      // Column 10 and row 10 each cut one stroke well away from the crossing at (20, 20), where
      // the other stroke would add to the count.
      across += c.At(10, i);
      vertical += c.At(i, 10);
    }
    EXPECT_EQ(across, row.expected) << row.width;
    EXPECT_EQ(vertical, row.expected) << row.width;
  }
}

TEST(ThickStroke, RingHasHoleAndWidth) {
  SampleCanvas c(64, 64);
  DrawCircle(c, {32, 32}, 20, 6);
  EXPECT_FALSE(c.At(32, 32));
  int run = 0;
  // Walking right from the centre crosses the wall of the ring once, at x = 49 to 55.
  for (int x = 32; x < 64; ++x) run += c.At(x, 32);
  EXPECT_EQ(run, 7);  // radius 17..23 inclusive
  EXPECT_EQ(Components(c), 1);
}

struct FillCase {
  const char* name;
  void (*draw)(SampleCanvas&);
  const char* expected;
};

// Rectangle corners are inclusive and may come in either order: x from 4 to 1 fills columns 1 to
// 4. Parts outside the canvas are cut off, so -3 to 1 leaves columns 0 and 1.
const FillCase kFills[] = {
    {"rectangle", [](SampleCanvas& c) { FillRectangle(c, 4, 1, 1, 2); },
     "------\n"
     "-****-\n"
     "-****-\n"
     "------\n"},
    {"rectangle_clipped", [](SampleCanvas& c) { FillRectangle(c, -3, -3, 1, 0); },
     "**----\n"
     "------\n"
     "------\n"
     "------\n"},
    {"polygon_square",
     [](SampleCanvas& c) {
       // A left edge on a pixel centre counts as inside and a right edge does not, so x from 1 to
       // 5 fills columns 1 to 4.
       FillPolygon(c, {{1, 0.5}, {5, 0.5}, {5, 3.5}, {1, 3.5}});
     },
     "------\n"
     "-****-\n"
     "-****-\n"
     "-****-\n"},
    {"polygon_triangle",
     [](SampleCanvas& c) {
       // Row y holds 6 - y pixels: in row 1 the slanted edge passes through x = 5, which stays
       // blank.
       FillPolygon(c, {{0, 0}, {6, 0}, {0, 6}});
     },
     "******\n"
     "*****-\n"
     "****--\n"
     "***---\n"},
    {"disc_with_hole",
     [](SampleCanvas& c) {
       FillRectangle(c, 0, 0, 5, 3);
       // The four pixels round the centre are 0.71 away and get erased; the next nearest are 1.58
       // away, beyond the radius of 1.2.
       FillDisc(c, {2.5, 1.5}, 1.2, 0);
     },
     "******\n"
     "**--**\n"
     "**--**\n"
     "******\n"},
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class Fill : public testing::TestWithParam<FillCase> {};

// The canvas size must match the pictures in kFills, 6 columns by 4 rows.
TEST_P(Fill, MatchesPicture) {
  SampleCanvas c(6, 4);
  GetParam().draw(c);
  EXPECT_EQ(c, FromAscii(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Primitives, Fill, testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lettering, ThinLettersAreThinAndKnownOnes) {
  SampleCanvas c(700, 60);
  // At height 48 a grid unit is 8 pixels, so neighbouring glyphs stand 16 pixels apart and cannot
  // merge into one component. The text ends at x = 613, inside the canvas.
  DrawText(c, {5, 5}, 48, "ABCDEFGHIJKLM");
  EXPECT_EQ(Blocks2x2(c), 0);
  EXPECT_EQ(Components(c), 13);  // every glyph here is one connected figure
  SampleCanvas blank(50, 20);
  // Neither character has a glyph, so no ink may appear.
  DrawText(blank, {1, 1}, 12, "~ ");
  EXPECT_EQ(blank.InkCount(), 0u);
  EXPECT_DOUBLE_EQ(TextWidth(12, "AB"), 20.0);
}

TEST(Pbm, EncodesPackedRowsWithMsbFirst) {
  SampleCanvas c = FromAscii(
      "*--------*\n"
      "-*-*------\n");
  // Each row is padded to whole bytes: ten pixels take two, and the tenth pixel of the first row
  // is the 0x40 bit of its second byte. The zero byte is appended as a char because it would end a
  // string literal early.
  const std::string expected = std::string("P4\n10 2\n") + "\x80\x40" + "\x50" + '\0';
  EXPECT_EQ(EncodePbm(c), expected);
}

TEST(Pbm, WritesWholeFileAndReportsFailure) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("pixtra-sample-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const SampleCanvas c = SmallShapes().front().canvas;
  WriteResult ok = WritePbm(c, dir / "a.pbm");
  ASSERT_TRUE(ok.ok) << ok.message;
  std::ifstream in(dir / "a.pbm", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), EncodePbm(c));

  // The parent folder does not exist, so the write has to fail, and the message must name the
  // file.
  WriteResult bad = WritePbm(c, dir / "missing" / "b.pbm");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.message.find("b.pbm"), std::string::npos);
  // Only a.pbm may be left: the failed write must create neither the folder nor a leftover file
  // here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(Generators, HaveTheirSizesAndAreDeterministic) {
  EXPECT_EQ(SampleDrawing().width, 1200);
  EXPECT_EQ(SampleDrawing().height, 850);
  EXPECT_EQ(SampleDrawing(), SampleDrawing());
  SampleCanvas lines = A4LineArt();
  EXPECT_EQ(lines.width, 2480);
  EXPECT_EQ(lines.height, 3508);
  SampleCanvas shapes = A4Shapes();
  EXPECT_EQ(shapes.width, 2480);
  EXPECT_EQ(shapes.height, 3508);
  // The filled shapes must carry more than twice the ink of the line art.
  EXPECT_GT(shapes.InkCount(), 20 * lines.InkCount() / 10);
}

TEST(Generators, LineArtIsOnePixelWide) {
  SampleCanvas c = A4LineArt();
  // Slanting lines that cross between pixel centres can fill a 2x2 block, which is why A4LineArt
  // draws its lone crossings with Rays.
  EXPECT_EQ(Blocks2x2(c), 0);
  EXPECT_EQ(CountWithNeighbours(c, 0), 0);  // no isolated pixels
  EXPECT_GT(c.InkCount(), 50000u);
}

TEST(Generators, DrawingHasThreePixelStrokes) {
  SampleCanvas c = SampleDrawing();
  int run = 0;
  // Column 600 meets only the frame line centred on y = 20 in this range; the plate starts at y =
  // 150.
  for (int y = 10; y < 30; ++y) run += c.At(600, y);
  EXPECT_EQ(run, 3);  // the top frame line
}

TEST(Generators, EveryNameResolves) {
  std::vector<std::string> names = SampleNames();
  EXPECT_EQ(names.size(), 6 + SmallShapes().size());
  for (const std::string& name : names) {
    // The big pages and sheets are checked on their own.
    if (name.rfind("a4-", 0) == 0 || name.rfind("cad-", 0) == 0) continue;
    std::optional<SampleCanvas> c = SampleByName(name);
    // ASSERT is needed because the next line dereferences the optional.
    ASSERT_TRUE(c) << name;
    EXPECT_GT(c->InkCount(), 0u) << name;
  }
  EXPECT_FALSE(SampleByName("shapes-nothing"));
  // Names are matched whole, so the mere beginning of a valid name is refused.
  EXPECT_FALSE(SampleByName("a4"));
}

TEST(Generators, DiagonalShapeTouchesInOneCornerOnly) {
  SampleCanvas c = *SampleByName("shapes-diagonal");
  // The squares end at 23 and start at 24, so they are one figure only because Components counts
  // diagonal contact.
  EXPECT_EQ(Components(c), 1);
  EXPECT_TRUE(c.At(23, 23) && c.At(24, 24));
  EXPECT_FALSE(c.At(24, 23) || c.At(23, 24));
}

// Every recorded primitive lies on ink of its sheet, also after the sheet
// was turned and degraded like a scan (the record turns with it).
TEST(CadSheet, RecordsWhatItDraws) {
  const KnownDrawing clean = CadSheet(3);
  const KnownDrawing scan = ScanLike(clean);
  // The expected totals are 21 arcs and 39 lines; adding a recorded primitive to CadSheet means
  // updating them.
  EXPECT_EQ(clean.drawn.arcs.size(), 12u + 7 + 2);
  EXPECT_EQ(clean.drawn.lines.size(), 13u + 12 + 6 + 4 + 2 + 2);
  for (const KnownDrawing* d : {&clean, &scan}) {
    // Accepts ink in the 3x3 pixels round the rounded point, which allows for rounding and for the
    // roughened edges of the scan.
    auto inkNear = [&](Point p) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (d->canvas.At(static_cast<int>(std::lround(p.x)) + dx,
                           static_cast<int>(std::lround(p.y)) + dy)) {
            return true;
          }
        }
      }
      return false;
    };
    for (const DrawnLine& l : d->drawn.lines) {
      for (double t : {0.1, 0.5, 0.9}) {
        Point p{l.a.x + t * (l.b.x - l.a.x), l.a.y + t * (l.b.y - l.a.y)};
        EXPECT_TRUE(inkNear(p)) << p.x << "," << p.y;
      }
    }
    for (const DrawnArc& a : d->drawn.arcs) {
      for (double t : {0.1, 0.5, 0.9}) {
        double deg = (a.startDeg + t * a.sweepDeg) * std::numbers::pi / 180;
        // Angles run counterclockwise as seen while y grows downwards, hence the minus, as in
        // Polar. An arc from 90 with sweep 180 has its middle at 180 degrees, left of the centre.
        Point p{a.centre.x + a.radius * std::cos(deg), a.centre.y - a.radius * std::sin(deg)};
        EXPECT_TRUE(inkNear(p)) << p.x << "," << p.y;
      }
    }
    for (Point j : d->drawn.junctions) EXPECT_TRUE(inkNear(j)) << j.x << "," << j.y;
  }
  EXPECT_NE(clean.canvas, scan.canvas);
  // Degrading the same sheet again must give the same pixels, so any noise has to be repeatable.
  EXPECT_EQ(ScanLike(clean).canvas, scan.canvas);
}

}  // namespace
