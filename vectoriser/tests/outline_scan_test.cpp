#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "trace_bitmap_fixture.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {
namespace {

// One drawing record reduced to where it starts and ends.
struct Stroke {
  VafPoint from, to;
  bool curve = false;
};

// Groups stand in file order. balanced turns false for a begin inside an open object, an end
// without a begin, or an object still open at the end of the document.
struct Objects {
  std::vector<std::vector<Stroke>> objects;
  std::vector<Stroke> loose;  // outside any object
  bool balanced = true;
};

Objects SplitObjects(const VafDocument& doc) {
  Objects out;
  bool open = false;
  for (const VafElement& e : doc.elements) {
    if (std::holds_alternative<VafObjectBegin>(e)) {
      if (open) out.balanced = false;
      open = true;
      // The group is made before any record arrives, so an object with no records stays visible as
      // an empty chain, which ExpectClosedChain rejects.
      out.objects.emplace_back();
      continue;
    }
    if (std::holds_alternative<VafObjectEnd>(e)) {
      if (!open) out.balanced = false;
      open = false;
      continue;
    }
    Stroke s;
    if (auto* l = std::get_if<VafLine>(&e)) s = {l->from, l->to, false};
    if (auto* b = std::get_if<VafBezier>(&e)) s = {b->start, b->end, true};
    (open ? out.objects.back() : out.loose).push_back(s);
  }
  if (open) out.balanced = false;
  return out;
}

// Each record starts where the one before it ended; the last ends at the first's start.
void ExpectClosedChain(const std::vector<Stroke>& chain) {
  // This keeps front() and back() off an empty vector. A chain of one record skips the loop and
  // must end at its own start.
  ASSERT_FALSE(chain.empty());
  for (size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(chain[i].from, chain[i - 1].to) << i;
  EXPECT_EQ(chain.back().to, chain.front().from);
}

// The counts in the file match the records it holds.
void ExpectCountsMatch(const VafDocument& doc) {
  EXPECT_EQ(doc.CountFor(kVafLine), doc.RecordsOf(kVafLine));
  EXPECT_EQ(doc.CountFor(kVafBezier), doc.RecordsOf(kVafBezier));
  EXPECT_EQ(doc.CountFor(kVafObjectBegin), doc.RecordsOf(kVafObjectBegin));
  EXPECT_EQ(doc.CountFor(kVafArc), 0);
}

// Rows are built top to bottom with a newline after each, so pixel (x, y) sits at index y * (width
// + 1) + x.
std::string Art(int width, int height, const std::function<bool(int, int)>& ink) {
  std::string art;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) art += ink(x, y) ? '*' : '-';
    art += '\n';
  }
  return art;
}

testing::ModeRun TraceOutlines(const std::string& art, const ShellValues& shell = {}) {
  VectoriserOptions options;
  options.opt_dtp_vek = true;
  return testing::TraceArt(art, options, shell);
}

// objects counts boundaries, not shapes: a ring gives 2, one for its rim and one for its hole.
struct ShapeCase {
  const char* name;
  std::string art;
  int objects;
};
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class OutlineShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// Every outline is one balanced object holding a closed chain, and nothing is
// written outside objects.
TEST_P(OutlineShapeTest, OneClosedObjectPerOutline) {
  const ShapeCase& c = GetParam();
  testing::ModeRun r = TraceOutlines(c.art);
  ExpectCountsMatch(r.vaf);
  EXPECT_EQ(r.counters.objectCount, c.objects);
  Objects o = SplitObjects(r.vaf);
  EXPECT_TRUE(o.balanced);
  EXPECT_TRUE(o.loose.empty());
  ASSERT_EQ(int(o.objects.size()), c.objects);
  for (const auto& chain : o.objects) ExpectClosedChain(chain);
}

// The ranges are half open: the ink fills columns 3 to 22 and rows 2 to 21.
auto Square20(int x, int y) { return x >= 3 && x < 23 && y >= 2 && y < 22; }
auto Ring(int x, int y) {
  double d = std::hypot(x - 20, y - 20);
  return d <= 16 && d >= 8;
}
auto Disc(int x, int y) { return std::hypot(x - 15, y - 15) <= 11; }
auto TwoRings(int x, int y) { return Ring(x, y) || Ring(x - 44, y); }

INSTANTIATE_TEST_SUITE_P(
    Shapes, OutlineShapeTest,
    ::testing::Values(
        ShapeCase{"FilledSquare20", Art(26, 24, Square20), 1},
        ShapeCase{"Ring", Art(41, 41, Ring), 2}, ShapeCase{"Disc", Art(31, 31, Disc), 1},
        ShapeCase{"TwoRings", Art(86, 41, TwoRings), 4},
        ShapeCase{"ShapeAtTheImageEdges", Art(12, 9, [](int, int) { return true; }), 1},
        ShapeCase{"DiagonalNeighbours", "-----\n-*---\n--*--\n---*-\n-----\n", 1},
        // 23 x 4 holes under one-pixel walls, the outer
        // boundary along both ends of every row.
        ShapeCase{"MeshOfOnePixelWalls",
                  Art(70, 13, [](int x, int y) { return x % 3 == 0 || y % 3 == 0; }), 93}),
    [](const auto& info) { return std::string(info.param.name); });

// Outlines that touch themselves at a corner, narrow to one-pixel spikes or
// are one pixel thin are each traced whole, once: one closed object per
// boundary, every pixel on a boundary traced, nothing left to come back as
// objects of its own.
struct FollowerCase {
  const char* name;
  int width, height;
  // An ink pixel on the image edge makes the border check ask one step outside the drawing, such
  // as x = -1, so a predicate has to give an answer there too.
  std::function<bool(int, int)> ink;
  int objects;
};
void PrintTo(const FollowerCase& c, std::ostream* out) { *out << c.name; }

class FollowerMend : public ::testing::TestWithParam<FollowerCase> {};

TEST_P(FollowerMend, EachBoundaryIsOneClosedObject) {
  const FollowerCase& c = GetParam();
  const std::string art = Art(c.width, c.height, c.ink);
  testing::ModeRun r = TraceOutlines(art);
  ExpectCountsMatch(r.vaf);
  Objects o = SplitObjects(r.vaf);
  EXPECT_TRUE(o.balanced);
  EXPECT_TRUE(o.loose.empty());
  EXPECT_EQ(int(o.objects.size()), c.objects) << art;
  for (const auto& chain : o.objects) ExpectClosedChain(chain);
  // Every ink pixel beside background lies on a traced outline.
  const std::vector<std::string> rows = testsupport::AsciiRows(r.image);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      if (!c.ink(x, y)) continue;
      // Only the four straight neighbours count. A pixel with white only on a diagonal, such as
      // the ink at the corner of a rectangular hole, may stay untraced.
      const bool border =
          !c.ink(x - 1, y) || !c.ink(x + 1, y) || !c.ink(x, y - 1) || !c.ink(x, y + 1);
      if (border) {
        EXPECT_NE(rows[size_t(y)][size_t(x)], '*') << x << "," << y << "\n" << r.image;
      }
    }
}

bool Inside(int x, int y, int w, int h) { return x >= 0 && y >= 0 && x < w && y < h; }

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FollowerMend,
    ::testing::Values(
        FollowerCase{"Spike", 20, 20,
                     [](int x, int y) {
                       // A 13 x 6 block with a spike one pixel wide and six high on top. The
                       // outline goes up the spike and back down over the same pixels, which must
                       // not split it in two.
                       return (x == 10 && y >= 2 && y < 8) ||
                              (x >= 4 && x < 17 && y >= 8 && y < 14);
                     },
                     1},
        FollowerCase{"SpikesBothWays", 24, 16,
                     [](int x, int y) {
                       return (y == 7 && x >= 1 && x < 23) ||
                              (x >= 8 && x < 15 && y >= 4 && y < 11);
                     },
                     1},
        FollowerCase{"DiagonalTouch", 20, 20,
                     [](int x, int y) {
                       return (x >= 2 && x < 10 && y >= 2 && y < 10) ||
                              (x >= 10 && x < 18 && y >= 10 && y < 18);
                     },
                     1},
        // 2 x 2 blocks touching at their corners; the eight white blocks
        // inside are holes of their own.
        FollowerCase{
            "CheckerboardCorners", 16, 16,
            [](int x, int y) { return Inside(x - 2, y - 2, 12, 12) && ((x / 2 + y / 2) % 2 == 0); },
            9},
        FollowerCase{"OnePixelLine", 30, 12,
                     [](int x, int y) { return y == 3 + x / 6 && x >= 2 && x < 28; }, 1},
        FollowerCase{"OnePixelRing", 24, 24,
                     [](int x, int y) {
                       // The wall is one pixel thick, so the outer boundary and the hole's share
                       // pixels. The hole must still be found after the outer trace has marked
                       // them.
                       return Inside(x - 3, y - 3, 18, 18) && !Inside(x - 4, y - 4, 16, 16);
                     },
                     2},
        FollowerCase{"RingWithAOnePixelGap", 41, 41,
                     [](int x, int y) {
                       const double d = std::hypot(x - 20, y - 20);
                       // Cutting column 20 above the centre opens the hole to the outside, so rim
                       // and hole form one boundary and the count drops from 2 to 1.
                       return d <= 16 && d >= 8 && !(x == 20 && y < 20);
                     },
                     1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanOutlines, FilledSquareIsTracedAlongItsBoundaryOnly) {
  testing::ModeRun r = TraceOutlines(Art(26, 24, Square20));
  Objects o = SplitObjects(r.vaf);
  ASSERT_EQ(o.objects.size(), 1u);
  EXPECT_EQ(o.objects[0].front().from, (VafPoint{3, 2}));
  // The header holds the image size, then the smallest x and y and the largest x and y of the
  // outline, last pixel included: 3 + 20 - 1 = 22 and 2 + 20 - 1 = 21.
  EXPECT_EQ(r.vaf.header, (VafHeader{26, 24, 3, 2, 22, 21}));
  // The inside stays untraced ink; the boundary is marked as traced.
  std::vector<std::string> rows = testsupport::AsciiRows(r.image);
  EXPECT_EQ(rows[2].substr(3, 20), std::string(20, '2'));
  EXPECT_EQ(rows[10].substr(3, 20), "2" + std::string(18, '*') + "2");
}

TEST(ScanOutlines, StraightSidesBecomeLinesAndRoundOnesCurves) {
  testing::ModeRun square = TraceOutlines(Art(26, 24, Square20));
  EXPECT_EQ(square.counters.lineCount, 4);
  EXPECT_EQ(square.counters.bezierCount, 0);
  std::vector<Stroke> sides = SplitObjects(square.vaf).objects.at(0);
  std::vector<VafPoint> corners;
  for (const Stroke& s : sides) corners.push_back(s.from);
  EXPECT_EQ(corners, (std::vector<VafPoint>{{3, 2}, {22, 2}, {22, 21}, {3, 21}}));

  testing::ModeRun disc = TraceOutlines(Art(31, 31, Disc));
  EXPECT_GT(disc.counters.bezierCount, 0);
}

TEST(ScanOutlines, CornerAngleOfTheSettingsDecidesWhereOutlinesAreCut) {
  ShellValues blunt;
  blunt.cornerAngle = 1000.0;  // no score reaches it
  testing::ModeRun r = TraceOutlines(Art(26, 24, Square20), blunt);
  Objects o = SplitObjects(r.vaf);
  ASSERT_EQ(o.objects.size(), 1u);
  ExpectClosedChain(o.objects[0]);
  // Not cut at its corners, the square is one fitted piece with rounded corners.
  EXPECT_GT(r.counters.bezierCount, 0);
}

TEST(ScanOutlines, HoleUnderAThinWallIsTracedToo) {
  // The hole's top row lies under the one-pixel top wall, which the outer
  // boundary has traced; the wall is the hole's boundary as well.
  auto plate = [](int x, int y) {
    bool outer = x >= 2 && x < 22 && y >= 2 && y < 16;
    // The hole covers columns 8 to 13 and rows 3 to 8, which leaves row 2 as the thin wall above
    // it.
    bool hole = x >= 8 && x < 14 && y >= 3 && y < 9;
    return outer && !hole;
  };
  testing::ModeRun r = TraceOutlines(Art(24, 18, plate));
  Objects o = SplitObjects(r.vaf);
  ASSERT_EQ(o.objects.size(), 2u);
  for (const auto& chain : o.objects) ExpectClosedChain(chain);
  // The hole's outline runs round it on the ink; its inside stays background.
  for (const Stroke& s : o.objects[1]) {
    // These limits are the hole grown by one pixel on each side. Index 1 is the hole because the
    // outer boundary, met first, is written first.
    EXPECT_TRUE(s.from.x >= 7 && s.from.x <= 14 && s.from.y >= 2 && s.from.y <= 9) << s.from;
  }
  std::vector<std::string> rows = testsupport::AsciiRows(r.image);
  for (int y = 3; y < 9; ++y) EXPECT_EQ(rows[y].substr(8, 6), "------") << "row " << y;
}

TEST(ScanOutlines, SinglePixelIsOneZeroLengthLine) {
  testing::ModeRun r = TraceOutlines("-----\n--*--\n-----\n");
  Objects o = SplitObjects(r.vaf);
  ASSERT_EQ(o.objects.size(), 1u);
  ASSERT_EQ(o.objects[0].size(), 1u);
  EXPECT_FALSE(o.objects[0][0].curve);
  EXPECT_EQ(o.objects[0][0].from, (VafPoint{2, 1}));
  EXPECT_EQ(o.objects[0][0].to, (VafPoint{2, 1}));
  EXPECT_EQ(r.counters.lineCount, 1);
}

TEST(ScanOutlines, OutlineWithoutCornersStartsAndEndsAtItsFirstPixel) {
  std::string art = Art(31, 31, Disc);
  // The search runs in row order, so it finds the leftmost ink of the top row. For this disc that
  // is index 143, and with 32 characters a row 143 % 32 = 15 and 143 / 32 = 4 give (15, 4).
  size_t first = art.find('*');
  int width = 32;  // with the line end
  VafPoint start{int16_t(first % width), int16_t(first / width)};
  testing::ModeRun r = TraceOutlines(art);
  Objects o = SplitObjects(r.vaf);
  ASSERT_EQ(o.objects.size(), 1u);
  EXPECT_EQ(o.objects[0].front().from, start);
  EXPECT_EQ(o.objects[0].back().to, start);
}

TEST(ScanOutlines, WhiteImageWritesNoRecords) {
  testing::ModeRun r = TraceOutlines(Art(37, 5, [](int, int) { return false; }));
  EXPECT_TRUE(r.vaf.elements.empty());
  // With no records the file still has its fixed part, 58 bytes, so a change of that layout shows
  // here.
  EXPECT_EQ(r.vaf.fileSize, 58u);
}

TEST(ScanOutlines, TallShapeAcrossRowCacheWindows) {
  // 1000 columns make rows of 252 bytes, so the 400000-byte cache holds 1587 of
  // the 2000 rows and the tracer moves the window while it follows the bar.
  auto bar = [](int x, int y) { return x >= 500 && x < 520 && y >= 3 && y < 1997; };
  testing::ModeRun r = TraceOutlines(Art(1000, 2000, bar));
  EXPECT_EQ(r.counters.objectCount, 1);
  Objects o = SplitObjects(r.vaf);
  ASSERT_EQ(o.objects.size(), 1u);
  ExpectClosedChain(o.objects[0]);
  // The bar is 1994 rows high, more than the 1587 the cache holds, so no single window could have
  // reached both row 3 and row 1996.
  EXPECT_EQ(r.vaf.header, (VafHeader{1000, 2000, 500, 3, 519, 1996}));
}

struct HostCase {
  const char* name;
  int width, height;
  bool hostMode;
  int marks;
};
void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

class HostModeMarksTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostModeMarksTest, EightLinesBeforeTheFirstObject) {
  const HostCase& c = GetParam();
  ShellValues shell;
  shell.hostMode = c.hostMode;
  auto dot = [](int x, int y) { return x == 8 && y == 8; };
  testing::ModeRun r = TraceOutlines(Art(c.width, c.height, dot), shell);
  Objects o = SplitObjects(r.vaf);
  ASSERT_EQ(int(o.loose.size()), c.marks);
  EXPECT_EQ(r.counters.lineCount, c.marks + 1);
  if (c.marks == 0) return;
  // Loose records come first in the file.
  EXPECT_TRUE(std::holds_alternative<VafLine>(r.vaf.elements[0]));
  const int16_t R = int16_t(c.width - 1), B = int16_t(c.height - 1);
  std::vector<VafPoint> path{
      {int16_t(R - 4), 0}, {R, 0}, {R, 4}, {int16_t(R - 4), 4}, {int16_t(R - 4), 0},
      {0, int16_t(B - 4)}, {0, B}, {4, B}, {4, int16_t(B - 4)}, {0, int16_t(B - 4)}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(o.loose[i].from, path[i]);
    EXPECT_EQ(o.loose[i].to, path[i + 1]);
    EXPECT_EQ(o.loose[4 + i].from, path[5 + i]);
    EXPECT_EQ(o.loose[4 + i].to, path[6 + i]);
  }
}

// Both sides must be at least 17: 16 in either one gives no marks, and 17 x 17 gives all eight.
INSTANTIATE_TEST_SUITE_P(Cases, HostModeMarksTest,
                         ::testing::Values(HostCase{"HostMode", 30, 20, true, 8},
                                           HostCase{"NotForTheShell", 30, 20, false, 0},
                                           HostCase{"TooNarrow", 16, 20, true, 0},
                                           HostCase{"TooLow", 30, 16, true, 0},
                                           HostCase{"JustLargeEnough", 17, 17, true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::vectoriser
