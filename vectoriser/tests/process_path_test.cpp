/*
 * Exercises the reduction of a traced pixel path to straight lines, arcs and Beziers, at two
 * levels. Some tests trace small text drawings and compare the written records; others build a
 * PathPointTable by hand, run one pass on it and read back the fields it set. Most passes
 * communicate through the mark cr of a point: 0 is dropped, 1 a line vertex, 3 the start of a
 * curve, 2 its inside, 4 its end and 5 a joint of two curves. Points stay in the table when
 * dropped, so expected values refer to fixed indices.
 */
#include "vectoriser/process_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "centre_line_fixture.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {
namespace {

using testing::ArtCanvas;
using testing::Describe;
using testing::OpenCentreLineRun;
using testing::TraceArt;

// A table from a start point and step codes (the last point gets code 0).
PathPointTable FromSteps(int x, int y, const std::vector<int>& codes) {
  PathPointTable t;
  for (int c : codes) {
    // The code belongs to the point it leaves, so the point is appended before x and y move. A
    // list of n codes gives n + 1 points.
    t.Append(x, y, c);
    x += kDirectionDx[size_t(c)];
    y += kDirectionDy[size_t(c)];
  }
  t.Append(x, y, 0);
  return t;
}

// Four steps east, one south-east, repeated.
std::vector<int> Staircase(int repeats) {
  // One repeat is five steps that move 5 right and 1 down, so Staircase(3) becomes a table of 16
  // points.
  std::vector<int> codes;
  for (int k = 0; k < repeats; ++k) {
    for (int i = 0; i < 4; ++i) codes.push_back(kEast);
    codes.push_back(kSouthEast);
  }
  return codes;
}

std::vector<int> Field(const PathPointTable& t, int16_t PathPoint::*field) {
  // The 16-bit fields are widened to int so that they compare directly with the expected vectors.
  std::vector<int> out;
  for (int i = 0; i < t.count; ++i) out.push_back(t[i].*field);
  return out;
}

std::vector<int> Vertices(const PathPointTable& t) {
  // Collects table indices, not coordinates, so a vertex that a rule has moved still shows under
  // its old index.
  std::vector<int> out;
  for (int i = 0; i < t.count; ++i) {
    if (t[i].cr != kDropped) out.push_back(i);
  }
  return out;
}

// The four expected vectors need one entry per point, which is one more than the number of codes.
struct ChangeRow {
  const char* name;
  std::vector<int> codes;
  std::vector<int> Dc, pairSum, runSum, runLength;
};

void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }

class DirectionChanges : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(DirectionChanges, GiveChangesPairSumsAndRuns) {
  PathPointTable t = FromSteps(0, 0, GetParam().codes);
  // Pair sums and run totals are sums of Dc values, so the direction changes have to be filled in
  // first.
  ComputeDirectionChanges(t);
  ComputePairSums(t);
  ComputeRuns(t);
  EXPECT_EQ(Field(t, &PathPoint::Dc), GetParam().Dc);
  EXPECT_EQ(Field(t, &PathPoint::pairSum), GetParam().pairSum);
  EXPECT_EQ(Field(t, &PathPoint::runSum), GetParam().runSum);
  EXPECT_EQ(Field(t, &PathPoint::runLength), GetParam().runLength);
}

// Dc is the code of a point minus the code before it, taken round the circle: east to south-east
// is 8 - 1 = 7, hence -1. A pair sum adds the next change that is not 0 and is stored at the first
// of the two. A run is an unbroken stretch of changes, and its sum and length are written to every
// member: 1, -2, 1, -2 gives -2 and 4 at four points. Two changes with a straight point between
// them are two runs of length 1.
INSTANTIATE_TEST_SUITE_P(Cases, DirectionChanges,
                         ::testing::Values(
                             // pairs -1, +1 of sum 0; every change pairs off to 0 with the next one
                             ChangeRow{"Staircase",
                                       Staircase(3),
                                       {0, 0, 0, 0, -1, 1, 0, 0, 0, -1, 1, 0, 0, 0, -1, 0},
                                       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0},
                                       {0, 0, 0, 0, 2, 2, 0, 0, 0, 2, 2, 0, 0, 0, 1, 0}},
                             // the pair sum reaches across the straight point 3, which keeps 0
                             ChangeRow{"TwoLeftTurns",
                                       {kEast, kEast, kNorthEast, kNorthEast, kNorth, kNorth},
                                       {0, 0, 1, 0, 1, 0, 0},
                                       {0, 0, 2, 0, 0, 0, 0},
                                       {0, 0, 1, 0, 1, 0, 0},
                                       {0, 0, 1, 0, 1, 0, 0}},
                             ChangeRow{"TurnsRoundTheCircle",
                                       {kEast, kNorthEast, kSouthEast, kEast, kSouth},
                                       {0, 1, -2, 1, -2, 0},
                                       {0, -1, -1, -1, 0, 0},
                                       {0, -2, -2, -2, -2, 0},
                                       {0, 4, 4, 4, 4, 0}},
                             // the difference -5 is not taken round (only beyond 5 is)
                             ChangeRow{"SharpTurnStaysAtMinusFive",
                                       {kSouthWest, kEast, kEast},
                                       {0, -5, 0, 0},
                                       {0, 0, 0, 0},
                                       {0, -5, 0, 0},
                                       {0, 1, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DrawingRow {
  const char* name;
  std::function<std::string()> art;
  std::function<void(VectoriserOptions&)> options;
  const char* expected;  // Describe() of the file
};

void PrintTo(const DrawingRow& row, std::ostream* os) { *os << row.name; }

class Drawing : public ::testing::TestWithParam<DrawingRow> {};

TEST_P(Drawing, IsWrittenAs) {
  VectoriserOptions options;
  // Calling an empty std::function throws, so a row may leave the options out only because of this
  // test.
  if (GetParam().options) GetParam().options(options);
  const std::string art = GetParam().art();
  // The whole description is compared as one string, so an additional record, a missing bracket or
  // another order of strokes fails the row.
  EXPECT_EQ(Describe(TraceArt(art, options).vaf), GetParam().expected) << art;
}

// Ten steps, four pixels on one row and a fifth a row lower. The last pixel is at x = 2 + 45 + 4 =
// 51, y = 3 + 9 = 12, which is the end point the Drawing row expects.
std::string StaircaseArt() {
  ArtCanvas c(60, 16);
  for (int k = 0; k < 10; ++k) {
    for (int i = 0; i < 4; ++i) c.Set(2 + k * 5 + i, 2 + k);
    c.Set(2 + k * 5 + 4, 3 + k);
  }
  return c.Art();
}

std::string TJunctionArt() {
  ArtCanvas c(12, 12);
  // The bar covers the full width of the canvas, so its ends at x = 0 and x = 11 also try the
  // image border.
  c.Line(0, 2, 11, 2);
  c.Line(5, 3, 5, 10);
  return c.Art();
}

std::string PolylineArt() {
  ArtCanvas c(40, 34);
  c.Line(2, 2, 30, 2);
  c.Line(30, 2, 30, 30);
  // The last leg goes 25 left and 10 up, so the drawing has a sloping line as well as a level and
  // an upright one.
  c.Line(30, 30, 5, 20);
  return c.Art();
}

auto None = [](VectoriserOptions&) {};

// Coordinates count from 0 at the top left. StraightLine has a blank in column 0 and 50 pixels
// after it, hence (1, 0) to (50, 0). The two polyline rows expect the same text, so switching
// opt_critical off must not cost a corner here.
INSTANTIATE_TEST_SUITE_P(
    Cases, Drawing,
    ::testing::Values(
        DrawingRow{"StraightLine", [] { return "-" + std::string(50, '*') + "-\n"; }, None,
                   "begin\nline (1, 0) -> (50, 0)\nend\n"},
        DrawingRow{"StaircaseIsOneLine", StaircaseArt, None,
                   "begin\nline (2, 2) -> (51, 12)\nend\n"},
        DrawingRow{"TwoPointsHaveNoBrackets", [] { return "----\n-**-\n----\n"; }, None,
                   "line (1, 1) -> (2, 1)\n"},
        DrawingRow{"CornersAreKept", PolylineArt, None,
                   "begin\nline (2, 2) -> (30, 2)\nline (30, 2) -> (30, 30)\n"
                   "line (30, 30) -> (5, 20)\nend\n"},
        DrawingRow{"CornersWithoutCleanUp", PolylineArt,
                   [](VectoriserOptions& o) { o.opt_critical = false; },
                   "begin\nline (2, 2) -> (30, 2)\nline (30, 2) -> (30, 30)\n"
                   "line (30, 30) -> (5, 20)\nend\n"},
        // The branch starts one pixel below the line traced first; it is pulled onto it.
        DrawingRow{"BranchIsPulledOntoTheLine", TJunctionArt, None,
                   "begin\nline (0, 2) -> (11, 2)\nend\nbegin\nline (5, 2) -> (5, 10)\nend\n"},
        DrawingRow{"BranchStaysShortWithoutPull", TJunctionArt,
                   [](VectoriserOptions& o) { o.opt_pullonline = false; },
                   "begin\nline (0, 2) -> (11, 2)\nend\nbegin\nline (5, 3) -> (5, 10)\nend\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A quarter circle of radius 60 as a thin pixel chain.
std::string QuarterCircleArt() {
  ArtCanvas c(80, 80);
  // -1 stands for no previous point yet. It cannot be mistaken for a real one, as x never falls
  // below 5.
  int px = -1, py = -1;
  for (int a = 0; a <= 90; ++a) {
    // The centre is (5, 70), and the sine is subtracted because y points down, so the arc runs
    // from (65, 70) to (5, 10). One degree at radius 60 is about 1.05 pixels, and the line to the
    // previous point closes the gaps that rounding leaves.
    const int x = int(std::lround(5 + 60 * std::cos(a * M_PI / 180)));
    const int y = int(std::lround(70 - 60 * std::sin(a * M_PI / 180)));
    if (px >= 0) c.Line(px, py, x, y);
    px = x;
    py = y;
  }
  return c.Art();
}

// True means at least one record of that type and false means none; the exact number is left open.
struct SwitchRow {
  const char* name;
  std::function<void(VectoriserOptions&)> options;
  bool lines, arcs, beziers;  // which record types the curve gives
};

void PrintTo(const SwitchRow& row, std::ostream* os) { *os << row.name; }

class CurveSwitch : public ::testing::TestWithParam<SwitchRow> {};

TEST_P(CurveSwitch, DecidesHowTheCurveIsWritten) {
  VectoriserOptions options;
  GetParam().options(options);
  const testing::ModeRun r = TraceArt(QuarterCircleArt(), options);
  EXPECT_EQ(r.counters.lineCount > 0, GetParam().lines) << Describe(r.vaf);
  EXPECT_EQ(r.counters.arcCount > 0, GetParam().arcs) << Describe(r.vaf);
  EXPECT_EQ(r.counters.bezierCount > 0, GetParam().beziers) << Describe(r.vaf);
  // However many records the curve is cut into, it has to count as one object.
  EXPECT_EQ(r.counters.objectCount, 1);
  // The count kept in the document has to agree with the records really present, also for a type
  // that does not occur.
  EXPECT_EQ(r.vaf.CountFor(kVafLine), r.vaf.RecordsOf(kVafLine));
  EXPECT_EQ(r.vaf.CountFor(kVafArc), r.vaf.RecordsOf(kVafArc));
  EXPECT_EQ(r.vaf.CountFor(kVafBezier), r.vaf.RecordsOf(kVafBezier));
}

// conicbuild and conicon each suffice to turn the curve into lines alone. opt_onlybeziers keeps
// the curve but replaces the arcs. Lines are expected in all four rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurveSwitch,
    ::testing::Values(
        SwitchRow{"Defaults", [](VectoriserOptions&) {}, true, true, false},
        SwitchRow{"OnlyBeziers", [](VectoriserOptions& o) { o.opt_onlybeziers = true; }, true,
                  false, true},
        SwitchRow{"NoCurveBuilding", [](VectoriserOptions& o) { o.conicbuild = false; }, true,
                  false, false},
        SwitchRow{"NoCurveRecognition", [](VectoriserOptions& o) { o.conicon = false; }, true,
                  false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The Defaults row of CurveSwitch is what demands an arc; here only its position and size are
// compared with the drawn circle, centre (5, 70) and radius 60, within 2 pixels.
TEST(CurveSections, ArcFollowsTheTracedCircle) {
  const testing::ModeRun r = TraceArt(QuarterCircleArt());
  for (const VafElement& e : r.vaf.elements) {
    if (const VafArc* arc = std::get_if<VafArc>(&e)) {
      EXPECT_NEAR(arc->centre.x, 5, 2);
      EXPECT_NEAR(arc->centre.y, 70, 2);
      EXPECT_NEAR(arc->radiusX, 60, 2);
    }
  }
}

// The first and last points are the ends of the tested line, so two points mean that nothing lies
// between.
struct CorridorRow {
  const char* name;
  std::vector<PixelPoint> points;  // a, the points between, b
  bool passes;
};

void PrintTo(const CorridorRow& row, std::ostream* os) { *os << row.name; }

class Corridor : public ::testing::TestWithParam<CorridorRow> {};

TEST_P(Corridor, BoundsOnlyThePositiveSide) {
  PathPointTable t;
  for (PixelPoint p : GetParam().points) t.Append(p.x, p.y, 0);
  PixelGeometry g;
  EXPECT_EQ(CorridorTest(g, t, 0, t.count - 1), GetParam().passes);
}

// On the line from (0, 0) to (10, -5), y is -2.5 at x = 5. The point (5, -4) is 1.5 above it,
// which is cut to 1 and passes; (5, -5) is 2.5 above, cut to 2, and fails. A level line is
// stricter: one pixel to its positive side already fails. (11, -6) fails although it is only half
// a pixel off, because it lies past the end. Coincident ends fail, and an empty stretch passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Corridor,
    ::testing::Values(
        CorridorRow{"OnTheLine", {{0, 0}, {3, 0}, {6, 0}, {10, 0}}, true},
        // the line (0,0)-(10,-5): its positive side is up and to the left
        CorridorRow{"PositiveSideOnePixel", {{0, 0}, {5, -4}, {10, -5}}, true},
        CorridorRow{"PositiveSideTwoPixels", {{0, 0}, {5, -5}, {10, -5}}, false},
        CorridorRow{"OffsetIsTruncated", {{0, 0}, {5, -4}, {3, -3}, {10, -5}}, true},
        CorridorRow{"NegativeSideIsNotBounded", {{0, 0}, {8, -1}, {9, 0}, {10, -5}}, true},
        CorridorRow{"BeyondTheEndPositive", {{0, 0}, {11, -6}, {10, -5}}, false},
        CorridorRow{"BeyondTheEndNegative", {{0, 0}, {-1, 1}, {10, -5}}, true},
        CorridorRow{"AxisLineOffToThePositiveSide", {{0, 0}, {5, -1}, {10, 0}}, false},
        CorridorRow{"AxisLineOffToTheNegativeSide", {{0, 0}, {5, 1}, {10, 0}}, true},
        CorridorRow{"CoincidentEnds", {{0, 0}, {1, 0}, {0, 0}}, false},
        CorridorRow{"NothingBetween", {{0, 0}, {10, 3}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InsertVertices, AddsTheFarthestPointUntilThePolylineFits) {
  // A bump of 5 pixels in a straight run; only the ends are vertices.
  PathPointTable t;
  // Integer division cuts towards zero, so x = 9 and x = 11 both give -4 and only x = 10 reaches
  // -5. That makes the farthest point unique.
  for (int x = 0; x <= 20; ++x) t.Append(x, x <= 10 ? -x / 2 : -(20 - x) / 2, 0);
  for (int i = 0; i < t.count; ++i) t[i].cr = kDropped;
  t[0].cr = t[t.count - 1].cr = kLineVertex;
  // The peak is 5 pixels from the chord, above the limit of 2, so index 10 is added. Points on the
  // two new legs are at most half a pixel off, so nothing more follows.
  InsertVertices(t, 2.0);
  EXPECT_EQ(Vertices(t), (std::vector<int>{0, 10, 20}));
}

TEST(SimplifyPath, WithoutCleanUpOnlyEndsAndInsertedVerticesRemain) {
  // The canvas is blank on purpose: the path comes from the table, and the run only supplies the
  // options and state SimplifyPath works with. The lambda is called on the spot to pass changed
  // options to the constructor.
  OpenCentreLineRun r("----\n", [] {
    VectoriserOptions o;
    o.opt_critical = false;
    return o;
  }());
  ASSERT_TRUE(r.opened());
  PathPointTable t = FromSteps(0, 0, Staircase(6));
  SimplifyPath(r.run(), t);
  // A second table is built because SimplifyPath has already changed the marks in the first. The
  // expected marks are made by hand: drop everything, keep the ends, insert vertices with the
  // limit 2.0.
  PathPointTable expected = FromSteps(0, 0, Staircase(6));
  for (int i = 0; i < expected.count; ++i) expected[i].cr = kDropped;
  expected[0].cr = expected[expected.count - 1].cr = kLineVertex;
  InsertVertices(expected, 2.0);
  EXPECT_EQ(Vertices(t), Vertices(expected));
}

TEST(SimplifyPath, StaircaseKeepsOnlyItsEnds) {
  OpenCentreLineRun r("----\n");
  ASSERT_TRUE(r.opened());
  PathPointTable t = FromSteps(0, 0, Staircase(8));
  SimplifyPath(r.run(), t);
  // Eight repeats give 41 points from (0, 0) to (40, 8). The path stays less than a pixel from
  // that chord: at (4, 0) the chord is at y = 0.8.
  EXPECT_EQ(Vertices(t), (std::vector<int>{0, t.count - 1}));
}

TEST(SimplifyPath, TwoPointPathKeepsBoth) {
  OpenCentreLineRun r("----\n");
  ASSERT_TRUE(r.opened());
  // With two points there is no inner point to judge, and neither end may be dropped.
  PathPointTable t = FromSteps(1, 0, {kEast});
  SimplifyPath(r.run(), t);
  EXPECT_EQ(Vertices(t), (std::vector<int>{0, 1}));
}

// A table of vertices only (every point a line vertex).
PathPointTable VertexTable(const std::vector<PixelPoint>& points) {
  PathPointTable t;
  for (PixelPoint p : points) t.Append(p.x, p.y, 0);
  // Marking every point means that a 1 left after a pass is a vertex the pass did not claim for a
  // curve.
  for (int i = 0; i < t.count; ++i) t[i].cr = kLineVertex;
  return t;
}

// The vertices of a regular polygon arc: radius r, from angle 0 in steps of stepDeg.
std::vector<PixelPoint> PolygonArc(double r, double stepDeg, int count, int sign = 1) {
  std::vector<PixelPoint> out;
  for (int k = 0; k < count; ++k) {
    // The angle is computed from k instead of being added up, so rounding to pixels does not build
    // up along the arc. With sign 1 the arc runs counterclockwise on screen around (100, 100).
    const double a = sign * k * stepDeg * M_PI / 180;
    out.push_back(
        {int16_t(std::lround(100 + r * std::cos(a))), int16_t(std::lround(100 - r * std::sin(a)))});
  }
  return out;
}

// kinds holds one cr mark per vertex, so it must be as long as vertices. An empty options function
// keeps the defaults.
struct RecogniseRow {
  const char* name;
  std::vector<PixelPoint> vertices;
  std::function<void(VectoriserOptions&)> options;
  std::vector<int> kinds;
};

void PrintTo(const RecogniseRow& row, std::ostream* os) { *os << row.name; }

class Recognise : public ::testing::TestWithParam<RecogniseRow> {};

TEST_P(Recognise, MarksTheCurveKinds) {
  PathPointTable t = VertexTable(GetParam().vertices);
  VectoriserOptions options;
  if (GetParam().options) GetParam().options(options);
  PixelGeometry g;
  RecogniseCurves(g, options, t);
  EXPECT_EQ(Field(t, &PathPoint::cr), GetParam().kinds);
}

// PolygonArc(20, 20, 6) has legs of about 7 pixels. The S has equal turns first one way and then
// the other, and its middle vertex gets 5 because it ends one curve and starts the next. In
// LongLegsSharpTurn the turn of 30.5 degrees does not fit into the 30 that remain; the gentle row
// turns by about 10 at each inner vertex and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Recognise,
    ::testing::Values(
        // short legs, 20 degrees a vertex: all one curve
        RecogniseRow{"GentleArc", PolygonArc(20, 20, 6), nullptr, {3, 2, 2, 2, 2, 4}},
        RecogniseRow{"GentleArcClockwise", PolygonArc(20, 20, 6, -1), nullptr, {3, 2, 2, 2, 2, 4}},
        // square corners turn by 90 degrees: no curve
        RecogniseRow{
            "Square", {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 1}}, nullptr, {1, 1, 1, 1, 1}},
        // an S: the turn changes sign in the middle, so the second curve
        // starts where the first ends
        RecogniseRow{"SCurve",
                     {{0, 0}, {7, -2}, {13, -6}, {18, -11}, {23, -16}, {29, -20}, {36, -22}},
                     nullptr,
                     {3, 2, 2, 5, 2, 2, 4}},
        // a long leg narrows the allowed turn: 40 px legs leave 46 - 16 = 30 degrees
        RecogniseRow{"LongLegsSharpTurn", {{0, 0}, {40, 0}, {74, 20}}, nullptr, {1, 1, 1}},
        RecogniseRow{
            "LongLegsGentleTurn", {{0, 0}, {40, 0}, {79, 7}, {117, 21}}, nullptr, {3, 2, 2, 4}},
        // zero divisors are taken as the smallest sensible ones
        RecogniseRow{"ZeroDivisors",
                     PolygonArc(20, 20, 5),
                     [](VectoriserOptions& o) {
                       // With both divisors at 0 the arc still has to be recognised from end to
                       // end, just as with the default values.
                       o.lambdacorrect = 0;
                       o.lenfactor = 0;
                     },
                     {3, 2, 2, 2, 4}},
        RecogniseRow{"TwoVertices", {{0, 0}, {5, 5}}, nullptr, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CleanStraightStretches, DropsLineVerticesNearTheChord) {
  // A stretch with a 1-pixel wobble between two curves, and one with a
  // 4-pixel bump whose vertex must stay.
  PathPointTable t = VertexTable(
      {{0, 0}, {10, 1}, {20, 0}, {30, 0}, {35, 2}, {40, 5}, {50, 5}, {60, 9}, {70, 5}, {80, 5}});
  const std::vector<int16_t> kinds = {1, 1, 1, 3, 2, 4, 1, 1, 1, 1};
  for (int i = 0; i < t.count; ++i) t[i].cr = kinds[size_t(i)];
  CleanStraightStretches(t);
  // The second stretch runs from the curve end (40, 5) to (80, 5). Points 6 and 8 lie exactly on
  // that chord and go, although they are 2 pixels from the legs to the bump kept at 7. The marks
  // of the curve between the stretches stay as they were.
  EXPECT_EQ(Field(t, &PathPoint::cr), (std::vector<int>{1, 0, 0, 3, 2, 4, 0, 1, 0, 1}));
}

TEST(WritePath, ShortCurvesBecomeLinesTouchingCurvesJoinHalfway) {
  OpenCentreLineRun r(std::string(100, '-') + "\n");
  ASSERT_TRUE(r.opened());
  // 1..3: a curve of three vertices; 5..8 and 11..14: curves whose end and
  // start follow each other across two dropped points
  PathPointTable t;
  for (int i = 0; i <= 15; ++i) t.Append(i * 3, 0, 0);
  // The first curve has three vertices and turns into line vertices; those with four survive. The
  // end at 8 and the start at 11 are both cleared, and the joint goes to the point halfway, (8 +
  // 11) / 2 = 9 in integers, even though that point had been dropped.
  const std::vector<int16_t> kinds = {1, 3, 2, 4, 1, 3, 2, 2, 4, 0, 0, 3, 2, 2, 4, 1};
  for (int i = 0; i < t.count; ++i) t[i].cr = kinds[size_t(i)];
  WritePath(r.run(), t);
  EXPECT_EQ(Field(t, &PathPoint::cr),
            (std::vector<int>{1, 1, 1, 1, 1, 3, 2, 2, 0, 5, 0, 0, 2, 2, 4, 1}));
}

TEST(WritePath, JoinedCurvesAreWrittenAsTwoSectionsThatMeet) {
  OpenCentreLineRun r(std::string(100, '-') + "\n", [] {
    VectoriserOptions o;
    o.opt_onlybeziers = true;
    return o;
  }());
  ASSERT_TRUE(r.opened());
  PathPointTable t;
  // One rounded sine wave gives two opposite bends, with the change of bend close to point 10.
  for (int i = 0; i <= 20; ++i) t.Append(i * 2, int(std::lround(8 * std::sin(i / 3.0))), 0);
  // The first curve ends at 9 and the second starts at 11, so the joint belongs at 10, a dropped
  // point that becomes an end only through joining.
  const std::vector<int16_t> kinds = {1, 3, 0, 2, 0, 2, 0, 2, 0, 4, 0,
                                      3, 0, 2, 0, 2, 0, 2, 0, 4, 1};
  for (int i = 0; i < t.count; ++i) t[i].cr = kinds[size_t(i)];
  WritePath(r.run(), t);
  EXPECT_EQ(t[10].cr, kCurveJoint);
  const VafDocument doc = r.Finish();
  // line to the first curve, Beziers to the joint at point 10, Beziers on to 19, a line
  std::vector<VafPoint> ends;
  for (const VafElement& e : testing::Strokes(doc)) {
    if (const VafBezier* b = std::get_if<VafBezier>(&e)) ends.push_back(b->end);
  }
  // This has to stop the test, because back() on an empty vector below is undefined.
  ASSERT_FALSE(ends.empty());
  EXPECT_NE(std::find(ends.begin(), ends.end(), VafPoint{t[10].x, t[10].y}), ends.end());
  EXPECT_EQ(ends.back(), (VafPoint{t[19].x, t[19].y}));
}

}  // namespace
}  // namespace pixtra::vectoriser

namespace pixtra::vectoriser {
namespace {

struct RuleRow {
  const char* name;
  // The rules share this signature, so one test body can run whichever of them a row names.
  void (*rule)(PixelGeometry&, PathPointTable&);
  std::vector<PixelPoint> vertices;  // consecutive table points, all vertices
  std::vector<int> kept;
};

void PrintTo(const RuleRow& row, std::ostream* os) { *os << row.name; }

class WindowRule : public ::testing::TestWithParam<RuleRow> {};

// Only the surviving indices are compared; where a rule moves a vertex is covered by the
// BigSmallBigRule tests further down. The limits are narrow: ApplyBigSmallBigRule drops a middle
// vertex with a turn of 2.9 degrees, (20, 0) before (40, 1), and keeps one with 5.7 degrees, (10,
// 0) before (20, 1).
TEST_P(WindowRule, DropsTheInnerVerticesOnlyWhereItApplies) {
  PathPointTable t = VertexTable(GetParam().vertices);
  PixelGeometry g;
  GetParam().rule(g, t);
  EXPECT_EQ(Vertices(t), GetParam().kept);
}

// The corridor bounds only the side towards smaller y for lines running
// east, so a detour downwards may be cut off and one upwards may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRule,
    ::testing::Values(
        RuleRow{"LongShortLongBumpDown",
                ApplyLongShortLongRule,
                {{0, 5}, {10, 5}, {11, 6}, {13, 6}, {14, 5}, {30, 5}},
                {0, 5}},
        RuleRow{"LongShortLongBumpUpStays",
                ApplyLongShortLongRule,
                {{0, 5}, {10, 5}, {11, 4}, {13, 4}, {14, 5}, {30, 5}},
                {0, 1, 2, 3, 4, 5}},
        RuleRow{"LongShortLongStepStays",  // the legs are offset: the turns differ in sign
                ApplyLongShortLongRule,
                {{0, 5}, {10, 5}, {11, 6}, {13, 6}, {14, 7}, {30, 7}},
                {0, 1, 2, 3, 4, 5}},
        RuleRow{"Rule7NotchDown",
                ApplyRule7Smooth,
                {{0, 0}, {10, 0}, {13, 3}, {16, 0}, {30, 0}},
                {0, 4}},
        RuleRow{"Rule7NotchUpStays",
                ApplyRule7Smooth,
                {{0, 0}, {10, 0}, {13, -3}, {16, 0}, {30, 0}},
                {0, 1, 2, 3, 4}},
        // the legs are not parallel and the last is shorter: C and D go
        RuleRow{"Rule7ShorterLastLeg",
                ApplyRule7Smooth,
                {{0, 0}, {10, 0}, {13, 3}, {16, 0}, {25, 3}},
                {0, 1, 4}},
        RuleRow{
            "NearlyStraightVertexGoes", ApplyBigSmallBigRule, {{0, 0}, {20, 0}, {40, 1}}, {0, 2}},
        RuleRow{"BentVertexStays", ApplyBigSmallBigRule, {{0, 0}, {10, 0}, {20, 1}}, {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Continues the table's last point with the 8-connected line steps to `to`.
void ChainTo(PathPointTable& t, PixelPoint to) {
  int x = t[t.count - 1].x, y = t[t.count - 1].y;
  // The last point carries code 0. It is taken off and appended again by the loop with the code of
  // the step that now leaves it; otherwise it would appear twice. If the target is that same
  // point, the table ends up unchanged.
  t.count--;
  const int dx = std::abs(to.x - x), sx = x < to.x ? 1 : -1;
  const int dy = -std::abs(to.y - y), sy = y < to.y ? 1 : -1;
  int err = dx + dy;
  while (x != to.x || y != to.y) {
    // Both tests below must use the error from before this step, so it is saved first. When both
    // hold the step is diagonal: from (10, 0) to (11, 1) the value is 0, x and y both move, and
    // one south-east step reaches the target.
    const int e2 = 2 * err;
    int mx = 0, my = 0;
    if (e2 >= dy) err += dy, mx = sx;
    if (e2 <= dx) err += dx, my = sy;
    int code = 0;
    // The table needs a direction code, so the step is looked up among the eight codes; one match
    // is certain, as each turn moves x, y or both by one.
    for (int c = 1; c <= 8; ++c) {
      if (kDirectionDx[size_t(c)] == mx && kDirectionDy[size_t(c)] == my) code = c;
    }
    t.Append(x, y, code);
    x += mx;
    y += my;
  }
  t.Append(x, y, 0);
}

TEST(BigSmallBigRule, SharpensAChamferedRightAngle) {
  // 10 pixels east, one south-east, 10 south: vertices at the ends and on
  // both sides of the chamfer.
  PathPointTable t = FromSteps(0, 0, {kEast,  kEast,  kEast,  kEast,      kEast,  kEast,  kEast,
                                      kEast,  kEast,  kEast,  kSouthEast, kSouth, kSouth, kSouth,
                                      kSouth, kSouth, kSouth, kSouth,     kSouth, kSouth, kSouth});
  for (int i = 0; i < t.count; ++i) t[i].cr = kDropped;
  for (int i : {0, 10, 11, 21}) t[i].cr = kLineVertex;
  PixelGeometry g;
  ApplyBigSmallBigRule(g, t);
  // Index 10 was (10, 0) and 11 was (11, 1). The level leg y = 0 and the upright leg x = 11 meet
  // at (11, 0), so one vertex moves there and the other goes.
  EXPECT_EQ(Vertices(t), (std::vector<int>{0, 10, 21}));
  EXPECT_EQ(t.At(10), (PixelPoint{11, 0}));  // the corner where the legs meet
}

TEST(BigSmallBigRule, MovesTheVertexOutwardBeforeASteepLeg) {
  PathPointTable t = FromSteps(0, 0, std::vector<int>(10, kEast));
  // Two calls make (11, 1) a point of the table, at index 11, so that it can be marked as a
  // vertex. The second leg goes 4 right and 10 down, which is 68 degrees.
  ChainTo(t, {11, 1});
  ChainTo(t, {15, 11});
  for (int i = 0; i < t.count; ++i) t[i].cr = kDropped;
  for (int i : {0, 10, 11, t.count - 1}) t[i].cr = kLineVertex;
  PixelGeometry g;
  ApplyBigSmallBigRule(g, t);
  // m = 0 - 68 degrees: one step (68 / 60) beyond q along the incoming leg
  EXPECT_EQ(t.At(10), (PixelPoint{11, 0}));
  EXPECT_EQ(Vertices(t), (std::vector<int>{0, 10, t.count - 1}));
}

}  // namespace
}  // namespace pixtra::vectoriser
