/*
 * Checks the curve fitting from single passes up to whole paths: smoothing points, fitting
 * segments, turning joints, merging straight neighbours and joining fitted pieces into one chain.
 * The tests build point lists with Arc, Straight or by formula, fit them, and sample the resulting
 * curves to measure how far they stray from the points. BezierSegmentTable results hold whole
 * pixels, so their bounds leave room for rounding; the RealSegmentTable and FittedChain tests
 * compare end points exactly and follow lastPoint to know which points belong to which segment.
 */
#include "vectoriser/bezier_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pixtra::vectoriser {
namespace {

OutlinePointBuffer Buffer(const std::vector<FitPoint>& points) {
  OutlinePointBuffer buffer;
  for (const FitPoint& p : points) buffer.Append(p.x, p.y);
  return buffer;
}

// The tolerance is a squared distance: the default 2.0 lets the curve pass a point at up to
// sqrt(2.0), about 1.41 pixels.
BezierSegmentTable Fit(const OutlinePointBuffer& buffer, double tolerance = 2.0,
                       bool pack = false) {
  BezierFitOptions options;
  options.tolerance = tolerance;
  options.packSegments = pack;
  BezierSegmentTable table;
  FitBezierPath(buffer, options, table);
  return table;
}

// A segment in whole pixels or in reals at u.
template <class Segment>
FitPoint Evaluate(const Segment& s, double u) {
  // The cubic Bernstein weights, which add up to 1: at u = 0.5 they are 1/8, 3/8, 3/8 and 1/8. At
  // u = 0 and u = 1 the result is exactly the start and the end.
  const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u),
               c = 3 * u * u * (1 - u), d = u * u * u;
  return {a * s.start.x + b * s.control1.x + c * s.control2.x + d * s.end.x,
          a * s.start.y + b * s.control1.y + c * s.control2.y + d * s.end.y};
}

// Distance from p to the nearest of many samples along the chain.
double DistanceToChain(const BezierSegmentTable& table, FitPoint p) {
  // Stays at 1e9 for an empty table, so a fit that gave nothing fails the distance checks rather
  // than passing them.
  double best = 1e9;
  for (int k = 0; k < table.count; ++k) {
    // Sampling can overstate the distance to the curve but not understate it, so a bound that
    // holds here holds for the curve too.
    for (int i = 0; i <= 200; ++i) {
      const FitPoint q = Evaluate(table.segments[k], i / 200.0);
      best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
    }
  }
  return best;
}

// Gives n points with both end angles included, so n must be at least 2. Angles turn
// counterclockwise on a screen whose y grows downwards: with centre (100, 100) and r = 60, 0
// degrees is (160, 100) and 90 degrees is (100, 40).
std::vector<FitPoint> Arc(double cx, double cy, double r, double fromDeg, double toDeg, int n) {
  std::vector<FitPoint> points;
  for (int k = 0; k < n; ++k) {
    const double a = (fromDeg + (toDeg - fromDeg) * k / (n - 1)) * M_PI / 180;
    points.push_back({cx + r * std::cos(a), cy - r * std::sin(a)});
  }
  return points;
}

TEST(SmoothPointBuffer, MovesInteriorPointsTowardsTheirOldNeighbours) {
  OutlinePointBuffer buffer = Buffer({{0, 0}, {10, 0}, {10, 10}, {20, 10}});
  // Smoothing must work from the old coordinates. If the moved (7.5, 2.5) were used for the next
  // point, that point would come out at (11.875, 8.125).
  SmoothPointBuffer(buffer, 0.25);
  EXPECT_EQ(buffer.points[0], (FitPoint{0, 0}));
  // (10,0) + 0.25 * ((0,0) - (10,0)) + 0.25 * ((10,10) - (10,0))
  EXPECT_EQ(buffer.points[1], (FitPoint{7.5, 2.5}));
  // uses the old (10,0), not the moved (7.5,2.5)
  EXPECT_EQ(buffer.points[2], (FitPoint{12.5, 7.5}));
  // The ends do not move, so a smoothed path still begins and finishes where it did before.
  EXPECT_EQ(buffer.points[3], (FitPoint{20, 10}));
}

// With two points both are ends, and there is no interior point to move.
TEST(SmoothPointBuffer, LeavesShortBuffersAlone) {
  OutlinePointBuffer buffer = Buffer({{0, 0}, {10, 5}});
  SmoothPointBuffer(buffer, 0.3);
  EXPECT_EQ(buffer.points[0], (FitPoint{0, 0}));
  EXPECT_EQ(buffer.points[1], (FitPoint{10, 5}));
}

// One input whose fit must be a straight segment. The expected segment is degenerate: control1
// equals the start and control2 the end, so the curve runs along the chord.
struct StraightRow {
  const char* name;
  std::vector<FitPoint> points;
  BezierSegment expected;
};

// GoogleTest finds this by its name and argument types and prints the row's name in failure
// messages rather than its raw bytes. The other row types have one for the same reason.
void PrintTo(const StraightRow& row, std::ostream* os) { *os << row.name; }

class FitStraight : public testing::TestWithParam<StraightRow> {};

TEST_P(FitStraight, GivesOneDegenerateSegment) {
  const BezierSegmentTable table = Fit(Buffer(GetParam().points));
  ASSERT_EQ(table.count, 1);
  EXPECT_EQ(table.segments[0], GetParam().expected);
}

// TwoPixelsOffChord sets the edge of what counts as straight: its points lie 2 pixels off the
// chord and still give one line, while the next test has them 3 off and expects a curve.
// SinglePoint shows that coordinates are rounded, not cut: (4.4, 5.6) becomes (4, 6). In
// SinglePoint and AllEqual the chord has no length, and a segment must come out all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitStraight,
    testing::Values(
        StraightRow{"Collinear", {{0, 0}, {5, 0}, {10, 0}}, {{0, 0}, {0, 0}, {10, 0}, {10, 0}}},
        StraightRow{"TwoPixelsOffChord",
                    {{0, 0}, {3, 2}, {6, -2}, {10, 2}, {20, 0}},
                    {{0, 0}, {0, 0}, {20, 0}, {20, 0}}},
        StraightRow{"SinglePoint", {{4.4, 5.6}}, {{4, 6}, {4, 6}, {4, 6}, {4, 6}}},
        StraightRow{"TwoPoints", {{1, 2}, {30, 40}}, {{1, 2}, {1, 2}, {30, 40}, {30, 40}}},
        StraightRow{
            "AllEqual", {{7, 7}, {7, 7}, {7, 7}, {7, 7}}, {{7, 7}, {7, 7}, {7, 7}, {7, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitBezierPath, ThreePixelsOffChordIsCurved) {
  const BezierSegmentTable table = Fit(Buffer({{0, 0}, {5, 3}, {10, 3}, {15, 0}}));
  ASSERT_GE(table.count, 1);
  // A control point away from the start tells a curve from the degenerate line of the cases above.
  EXPECT_NE(table.segments[0].control1, table.segments[0].start);
}

TEST(FitBezierPath, EmptyBufferGivesNothing) { EXPECT_EQ(Fit(OutlinePointBuffer{}).count, 0); }

TEST(FitBezierPath, FollowsAQuarterCircleWithinTolerance) {
  // 95 points over a path of about 94 pixels, so neighbours are roughly one pixel apart, much like
  // a traced outline.
  const std::vector<FitPoint> points = Arc(100, 100, 60, 0, 90, 95);
  const BezierSegmentTable table = Fit(Buffer(points));
  ASSERT_GE(table.count, 1);
  EXPECT_EQ(table.segments[0].start, (PixelPoint{160, 100}));
  EXPECT_EQ(table.segments[table.count - 1].end, (PixelPoint{100, 40}));
  for (const FitPoint& p : points) {
    // sqrt(2.0) from the fit plus rounding of the control points
    EXPECT_LT(DistanceToChain(table, p), 2.2) << p;
  }
}

TEST(FitBezierPath, ChainIsConnectedAndTangentContinuous) {
  std::vector<FitPoint> points;
  // The angle reaches 200 / 15 = 13.3, a little over two full waves, so the path bends both ways
  // and cannot be fitted by a few segments.
  for (int i = 0; i <= 200; ++i) points.push_back({double(i), 30 * std::sin(i / 15.0)});
  const BezierSegmentTable table = Fit(Buffer(points));
  // At least three segments, so that the loop below looks at two joints or more.
  ASSERT_GT(table.count, 2);
  for (int k = 0; k + 1 < table.count; ++k) {
    const BezierSegment& a = table.segments[k];
    const BezierSegment& b = table.segments[k + 1];
    EXPECT_EQ(a.end, b.start) << k;
    // control2 of a, the joint and control1 of b lie on one line (up to truncation)
    const double cross = double(a.end.x - a.control2.x) * (b.control1.y - a.end.y) -
                         double(a.end.y - a.control2.y) * (b.control1.x - a.end.x);
    // The bound grows with the arms: if each arm is off by d pixels, the cross product changes by
    // at most d times the sum of their lengths plus d squared. Two arms of 10 pixels may give up
    // to 2 * 20 + 1 = 41 here.
    const double scale = std::hypot(a.end.x - a.control2.x, a.end.y - a.control2.y) +
                         std::hypot(b.control1.x - a.end.x, b.control1.y - a.end.y);
    EXPECT_LE(std::fabs(cross), 2 * scale + 1) << k;
  }
  for (const FitPoint& p : points) EXPECT_LT(DistanceToChain(table, p), 2.5) << p;
}

TEST(FitBezierPath, ClosedRingLeavesAndReturnsInOneLine) {
  std::vector<FitPoint> points = Arc(50, 50, 30, 0, 360, 60);
  // The cosine and sine of 360 degrees need not come back to the first point exactly. Copying it
  // makes the first and last points equal, so the ring is truly closed.
  points.back() = points.front();
  const BezierSegmentTable table = Fit(Buffer(points));
  ASSERT_GE(table.count, 2);
  const BezierSegment& first = table.segments[0];
  const BezierSegment& last = table.segments[table.count - 1];
  ASSERT_EQ(first.start, last.end);
  // Opposite tangents: the two control points next to the start lie on a
  // line through it, on opposite sides (a smooth close, no corner).
  const double ax = first.control1.x - first.start.x, ay = first.control1.y - first.start.y;
  const double bx = last.control2.x - last.end.x, by = last.control2.y - last.end.y;
  EXPECT_LE(std::fabs(ax * by - ay * bx), std::hypot(ax, ay) + std::hypot(bx, by));
  // The cross product alone would also accept two arms lying on the same side of the start, which
  // is a hairpin. A negative dot product requires them to point away from each other; an arm of no
  // length gives 0 and fails.
  EXPECT_LT(ax * bx + ay * by, 0);
}

TEST(FitBezierPath, KeepsTheFirst249SegmentsOfAnOverlongFit) {
  // A sharp zigzag needs about one segment per tooth.
  std::vector<FitPoint> points;
  // Each step goes 3 pixels across and 12 up or down, ending at x = 1499 * 3 = 4497. That is far
  // more teeth than the table has room for.
  for (int i = 0; i < 1500; ++i) points.push_back({i * 3.0, (i % 2) * 12.0});
  const BezierSegmentTable table = Fit(Buffer(points));
  EXPECT_EQ(table.count, kBezierSegmentLimit);
  EXPECT_EQ(table.segments[0].start, (PixelPoint{0, 0}));
  // The joints must still match after the overflow, so none of the kept segments was replaced by a
  // later one.
  for (int k = 0; k + 1 < table.count; ++k) {
    EXPECT_EQ(table.segments[k].end, table.segments[k + 1].start) << k;
  }
  // the kept chain is the start of the path
  EXPECT_LT(table.segments[table.count - 1].end.x, 1500 * 3 - 100);
}

TEST(FitBezierPath, PumpsMessagesWhileFitting) {
  int pumps = 0;
  BezierFitOptions options;
  options.pumpMessages = [&] { ++pumps; };
  BezierSegmentTable table;
  FitBezierPath(Buffer(Arc(0, 0, 40, 0, 180, 60)), options, table);
  // A lower bound of one call for each segment: the fit may pump more often, but a long path must
  // not go without.
  EXPECT_GE(pumps, table.count);
}

TEST(BezierSegmentTable, CountsAtMost249) {
  BezierSegmentTable table;
  // The first 249 calls fill slots 0 to 248 and the count then stands still. The remaining 11 must
  // not touch slot 248, and the last of them, i = 259, is what slot 249 holds. The array therefore
  // needs one slot more than the limit.
  for (int i = 0; i < 260; ++i) table.Store({{int16_t(i), 0}, {}, {}, {int16_t(i + 1), 0}});
  EXPECT_EQ(table.count, 249);
  EXPECT_EQ(table.segments[248].start.x, 248);
  EXPECT_EQ(table.segments[249].start.x, 259);  // the spare slot holds the last one
}

// Segments before and after the merge pass. The pass runs when pack is set; otherwise the table is
// compared just as Store left it.
struct MergeRow {
  const char* name;
  std::vector<BezierSegment> in;
  bool pack;
  std::vector<BezierSegment> out;
};

void PrintTo(const MergeRow& row, std::ostream* os) { *os << row.name; }

class MergePass : public testing::TestWithParam<MergeRow> {};

TEST_P(MergePass, JoinsNearlyStraightNeighbours) {
  BezierSegmentTable table;
  for (const BezierSegment& s : GetParam().in) table.Store(s);
  if (GetParam().pack) MergeStraightSegments(table, 2.0);
  ASSERT_EQ(table.count, int(GetParam().out.size()));
  for (int k = 0; k < table.count; ++k) EXPECT_EQ(table.segments[k], GetParam().out[k]) << k;
}

// A merged segment keeps the start and control1 of the first piece and the control2 and end of the
// last. ThreeInLine thus takes (0, 0), (3, 1) from the first and (27, 0), (30, 1) from the third,
// and the middle one vanishes. ControlExactlyAtLimitStays has a control point just 2 pixels off
// its chord with a limit of 2.0: the limit itself already prevents merging. In BentJointStays the
// second chord turns by 45 degrees.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergePass,
    testing::Values(
        MergeRow{"ThreeInLine",
                 {{{0, 0}, {3, 1}, {7, 0}, {10, 0}},
                  {{10, 0}, {13, 0}, {17, 1}, {20, 0}},
                  {{20, 0}, {23, 0}, {27, 0}, {30, 1}}},
                 true,
                 {{{0, 0}, {3, 1}, {27, 0}, {30, 1}}}},
        MergeRow{"BentJointStays",
                 {{{0, 0}, {3, 0}, {7, 0}, {10, 0}}, {{10, 0}, {12, 3}, {18, 7}, {20, 10}}},
                 true,
                 {{{0, 0}, {3, 0}, {7, 0}, {10, 0}}, {{10, 0}, {12, 3}, {18, 7}, {20, 10}}}},
        MergeRow{"CurvedSegmentStays",
                 {{{0, 0}, {3, 5}, {7, 5}, {10, 0}}, {{10, 0}, {13, 0}, {17, 0}, {20, 0}}},
                 true,
                 {{{0, 0}, {3, 5}, {7, 5}, {10, 0}}, {{10, 0}, {13, 0}, {17, 0}, {20, 0}}}},
        MergeRow{"ControlExactlyAtLimitStays",
                 {{{0, 0}, {3, 2}, {7, 0}, {10, 0}}, {{10, 0}, {13, 0}, {17, 0}, {20, 0}}},
                 true,
                 {{{0, 0}, {3, 2}, {7, 0}, {10, 0}}, {{10, 0}, {13, 0}, {17, 0}, {20, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitBezierPath, PackSegmentsMergesAStraightTailIntoOne) {
  // A bend followed by a long straight run: fitted in several pieces, of
  // which the straight ones merge when packing is on.
  std::vector<FitPoint> points;
  // The bend ends at (20, 20) with slope 0.1 * 20 = 2, the slope of the line that follows, so
  // there is no corner between them.
  for (int i = 0; i <= 20; ++i) points.push_back({double(i), 0.05 * i * i});
  // The i % 2 term shifts every other point by one pixel, so the tail is only nearly straight, as
  // traced points are.
  for (int i = 1; i <= 120; ++i) points.push_back({20.0 + i, 20.0 + 2 * i + (i % 2)});
  const BezierSegmentTable plain = Fit(Buffer(points), 2.0, false);
  const BezierSegmentTable packed = Fit(Buffer(points), 2.0, true);
  // Packing may lower the number of segments but not raise it, and the path must keep the same two
  // ends.
  EXPECT_LE(packed.count, plain.count);
  EXPECT_EQ(packed.segments[0].start, plain.segments[0].start);
  EXPECT_EQ(packed.segments[packed.count - 1].end, plain.segments[plain.count - 1].end);
}

}  // namespace
}  // namespace pixtra::vectoriser

namespace pixtra::vectoriser {
namespace {

TEST(FitBezierPath, ControlPointsBeyondTheCoordinateRangeAreClampedNotWrapped) {
  // A half circle against the right edge of the 16-bit range: its control
  // points lie further out than any coordinate can.
  const std::vector<FitPoint> points = Arc(32700, 200, 60, -90, 90, 80);
  // The points reach x = 32760, still inside the range. One cubic over the half circle would have
  // arms of 4/3 * 60 = 80 pixels and control points at 32780, above the 16-bit maximum of 32767.
  const BezierSegmentTable table = Fit(Buffer(points));
  ASSERT_GE(table.count, 1);
  for (int k = 0; k < table.count; ++k) {
    const BezierSegment& s = table.segments[size_t(k)];
    for (const PixelPoint& p : {s.start, s.control1, s.control2, s.end}) {
      // Wrapped, 32780 would turn into -32756, far below this bound.
      EXPECT_GE(p.x, 32600) << s;
    }
  }
}

// Two segments meeting at a joint. Only the two control points beside it are expected to change.
struct JointRow {
  const char* name;
  BezierSegment left, right;
  PixelPoint control2, control1;  // the joint's control points afterwards
};

void PrintTo(const JointRow& row, std::ostream* os) { *os << row.name; }

class JointPass : public testing::TestWithParam<JointRow> {};

TEST_P(JointPass, TurnsTheJointsControlPointsOntoOneLine) {
  BezierSegmentTable table;
  table.Store(GetParam().left);
  table.Store(GetParam().right);
  SmoothSegmentJoints(table);
  EXPECT_EQ(table.segments[0].control2, GetParam().control2);
  EXPECT_EQ(table.segments[1].control1, GetParam().control1);
  // The joint itself must not move, or the chain would no longer run through the fitted point.
  EXPECT_EQ(table.segments[0].end, GetParam().left.end);
}

// Corner in numbers: B - A = (20, 10), as a unit vector (0.894, 0.447). Going back 14.14 from J
// gives (-2.65, -6.32), cut to (-2, -6); going forward 10 gives (18.94, 4.47), cut to (18, 4).
// InLine uses the same rule with the direction (0, 1) and arms of 10, which leaves both points
// where they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, JointPass,
    testing::Values(
        // A = (10, -10), B = (10, 10) around J = (10, 0): already in line
        JointRow{"InLine",
                 {{0, 0}, {5, -10}, {10, -10}, {10, 0}},
                 {{10, 0}, {10, 10}, {15, 10}, {20, 0}},
                 {10, -10},
                 {10, 10}},
        // A = (0, -10), B = (20, 0) round J = (10, 0): both turn onto the direction of
        // B - A, keeping 14.1 and 10 from J, truncated toward zero
        JointRow{"Corner",
                 {{-10, 0}, {-10, -10}, {0, -10}, {10, 0}},
                 {{10, 0}, {20, 0}, {30, 10}, {30, 0}},
                 {-2, -6},
                 {18, 4}},
        // coinciding control points give no direction: the joint stays as it is
        JointRow{"CoincidingControls",
                 {{0, 0}, {5, 5}, {12, 4}, {10, 0}},
                 {{10, 0}, {12, 4}, {20, 5}, {25, 0}},
                 {12, 4},
                 {12, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::vectoriser

namespace pixtra::vectoriser {
namespace {

// Samples ten times as finely as DistanceToChain, since the real-valued fits are held to bounds
// well under a pixel.
double DistanceToSegment(const RealBezier& s, FitPoint p) {
  double best = 1e9;
  for (int i = 0; i <= 2000; ++i) {
    const FitPoint q = Evaluate(s, i / 2000.0);
    best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
  }
  return best;
}

// The steps are the gaps, not the points: 10 steps give 11 points with both ends included. It must
// be above 0.
std::vector<FitPoint> Straight(FitPoint from, FitPoint to, int steps) {
  std::vector<FitPoint> points;
  for (int i = 0; i <= steps; ++i)
    points.push_back({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  return points;
}

// Every segment runs through the points it was fitted to, from the one
// before's last to its own, and stays within reach of each of them.
void ExpectSegmentsCoverTheirPoints(const std::vector<FitPoint>& points,
                                    const std::vector<RealBezier>& segments,
                                    const std::vector<int>& lastPoint, double reach) {
  // A failed ASSERT_ leaves this helper but not the test that called it. The sizes are compared
  // first because the loop indexes both lists with k.
  ASSERT_EQ(segments.size(), lastPoint.size());
  ASSERT_FALSE(segments.empty());
  // The last segment has to reach the last point, so no tail of the path is dropped.
  EXPECT_EQ(lastPoint.back(), int(points.size()) - 1);
  int from = 0;
  for (size_t k = 0; k < segments.size(); ++k) {
    // The indices must grow strictly: each segment covers at least two points and none is empty.
    ASSERT_GT(lastPoint[k], from) << k;
    // Compared exactly, as real segments are not rounded to pixels.
    EXPECT_EQ(segments[k].start, points[size_t(from)]) << k;
    EXPECT_EQ(segments[k].end, points[size_t(lastPoint[k])]) << k;
    for (int i = from; i <= lastPoint[k]; ++i)
      EXPECT_LE(DistanceToSegment(segments[k], points[size_t(i)]), reach)
          << "segment " << k << " point " << i;
    // Neighbours share their joint: the point that ends one segment is also the first checked for
    // the next.
    from = lastPoint[k];
  }
}

TEST(FitBezierPathPrecise, EachSegmentKnowsThePointsItWasFittedTo) {
  for (bool pack : {false, true}) {
    std::vector<FitPoint> points;
    for (int i = 0; i <= 200; ++i) points.push_back({double(i), 30 * std::sin(i / 15.0)});
    // A level run after the waves gives the merge pass nearly straight neighbours to work on.
    for (int i = 1; i <= 60; ++i) points.push_back({200.0 + i, points[200].y});
    BezierFitOptions options;
    options.tolerance = 0.5;
    options.packSegments = pack;
    RealSegmentTable table;
    FitBezierPathPrecise(Buffer(points), options, table);
    ASSERT_GT(table.count, 3) << pack;
    ExpectSegmentsCoverTheirPoints(
        points, {table.segments.begin(), table.segments.begin() + table.count},
        {table.lastPoint.begin(), table.lastPoint.begin() + table.count},
        // the merge pass keeps nearly straight pairs within lineCondition
        pack ? 2.0 : std::sqrt(options.tolerance));
  }
}

// Pieces fitted one by one and the chain expected after joining. The lastPoint indices count a
// shared cut point once: pieces of 11 and 16 points make 26, so the last index is 25.
struct JoinRow {
  const char* name;
  std::vector<std::vector<FitPoint>> pieces;  // each starts where the one before ends
  std::vector<int> lastPoint;                 // of the joined segments
  FitPoint start;                             // where the joined chain begins
};
void PrintTo(const JoinRow& row, std::ostream* os) { *os << row.name; }

class ChainJoin : public testing::TestWithParam<JoinRow> {};

// Fits each piece on its own, appends it to the chain and then joins neighbours. The lastPoint
// list shows which joints are gone, and the coverage check shows that the joined curves still keep
// to their points.
TEST_P(ChainJoin, JoinsNeighboursOneSegmentDoesFor) {
  BezierFitOptions fit;
  fit.tolerance = 0.6;
  fit.lineCondition = 0.6;
  fit.realStraightness = true;
  FittedChain chain;
  int fitted = 0;
  for (const std::vector<FitPoint>& piece : GetParam().pieces) {
    RealSegmentTable table;
    FitBezierPathPrecise(Buffer(piece), fit, table);
    chain.Append(Buffer(piece), table);
    fitted += table.count;
  }
  // Append must carry over every fitted segment, so any drop in number afterwards comes from the
  // join.
  ASSERT_EQ(int(chain.segments.size()), fitted);
  ChainJoinOptions join;
  // Tighter than the fit: a joined curve may be sqrt(0.3), about 0.55, from its points, a straight
  // one 0.6. The check below takes the larger and adds 1e-9 for floating-point error.
  join.tolerance = 0.3;
  join.lineCondition = 0.6;
  JoinChainSegments(chain, join);
  EXPECT_EQ(chain.lastPoint, GetParam().lastPoint);
  // Joining across the start of a closed chain moves its beginning, so the first point is checked
  // as well.
  EXPECT_EQ(chain.points.front(), GetParam().start);
  ExpectSegmentsCoverTheirPoints(chain.points, chain.segments, chain.lastPoint,
                                 std::max(std::sqrt(join.tolerance), join.lineCondition) + 1e-9);
}

// Both halves contain points[at], as pieces must share their cut point. Cutting 48 points at 20
// gives pieces of 21 and 28. The index has to lie inside the list.
std::vector<std::vector<FitPoint>> Split(const std::vector<FitPoint>& points, size_t at) {
  return {{points.begin(), points.begin() + std::ptrdiff_t(at) + 1},
          {points.begin() + std::ptrdiff_t(at), points.end()}};
}

// LinesInLineAcrossACut joins because the cut is only 0.08 off the common chord; in
// KinkBeyondTheLineConditionStays it is about 1.5 off, above 0.6. SideRoundTheStartJoins merges
// the last piece with the first, so the chain now begins at the corner (0, 0), not at (5, 0). In
// ClosedHairpinKeepsTwoSegments the points stay within 0.4 of the first side, yet the way out and
// the way back must remain separate; only the short closing piece is absorbed, giving {10, 21}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainJoin,
    testing::Values(
        JoinRow{"LinesInLineAcrossACut",
                {Straight({0, 0}, {10, 0}, 10), Straight({10, 0}, {25, 0.2}, 15)},
                {25},
                {0, 0}},
        JoinRow{"RightAngleStays",
                {Straight({0, 0}, {10, 0}, 10), Straight({10, 0}, {10, 10}, 10)},
                {10, 20},
                {0, 0}},
        JoinRow{"KinkBeyondTheLineConditionStays",
                {Straight({0, 0}, {20, 0}, 20), Straight({20, 0}, {40, 3}, 20)},
                {20, 40},
                {0, 0}},
        JoinRow{"ArcCutInTwoBecomesOneCurve", Split(Arc(0, 0, 30, 0, 90, 48), 20), {47}, {30, 0}},
        JoinRow{"HalfCircleTakesTwo", Split(Arc(0, 0, 40, 0, 180, 91), 45), {45, 90}, {40, 0}},
        JoinRow{"FirstTwoOfThreeJoin",
                {Straight({0, 0}, {10, 0}, 10), Straight({10, 0}, {20, 0}, 10),
                 Straight({20, 0}, {20, 10}, 10)},
                {20, 30},
                {0, 0}},
        // closed: the first piece starts halfway along the top side
        JoinRow{"SideRoundTheStartJoins",
                {Straight({5, 0}, {10, 0}, 5), Straight({10, 0}, {10, 10}, 10),
                 Straight({10, 10}, {0, 10}, 10), Straight({0, 10}, {0, 0}, 10),
                 Straight({0, 0}, {5, 0}, 5)},
                {10, 20, 30, 40},
                {0, 0}},
        JoinRow{"CornerAtTheStartStays",
                {Straight({0, 0}, {10, 0}, 10), Straight({10, 0}, {10, 10}, 10),
                 Straight({10, 10}, {0, 10}, 10), Straight({0, 10}, {0, 0}, 10)},
                {10, 20, 30, 40},
                {0, 0}},
        JoinRow{"ClosedHairpinKeepsTwoSegments",
                {Straight({0, 0}, {10, 0}, 10), Straight({10, 0}, {0, 0.4}, 10),
                 Straight({0, 0.4}, {0, 0}, 1)},
                {10, 21},
                {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Length of the path along the points from one index to the other, not the straight distance; 0
// when both are the same.
double Way(const std::vector<FitPoint>& points, int from, int to) {
  double way = 0;
  for (int i = from + 1; i <= to; ++i)
    way += std::hypot(points[size_t(i)].x - points[size_t(i - 1)].x,
                      points[size_t(i)].y - points[size_t(i - 1)].y);
  return way;
}

// Four points of a traced piece (a glyph's stroke end): the least squares
// over the last three asks for arms of 17 and 19 pixels where the points run
// 2.2 pixels, and the curve swings far out between them.
TEST(FitBezierPathPrecise, BoundedArmsKeepTheCurveNearItsPoints) {
  const std::vector<FitPoint> points{{0, 0}, {1.107, 1.419}, {0.632, 2.494}, {0.5, 3.5}};
  // The same points are fitted with and without the bound, so the two runs differ in that option
  // alone.
  for (bool bounded : {false, true}) {
    BezierFitOptions options;
    options.tolerance = 0.6;
    options.lineCondition = 0.6;
    options.realStraightness = true;
    options.boundedArms = bounded;
    RealSegmentTable table;
    FitBezierPathPrecise(Buffer(points), options, table);
    double longest = 0;  // longest arm over the way along its segment's points
    int from = 0;
    for (int k = 0; k < table.count; ++k) {
      const RealBezier& s = table.segments[k];
      const double arm = std::max(std::hypot(s.control1.x - s.start.x, s.control1.y - s.start.y),
                                  std::hypot(s.control2.x - s.end.x, s.control2.y - s.end.y));
      // Relative to the way, the long arms come to about 17 / 2.2 = 7.7 and 19 / 2.2 = 8.6, so the
      // bounds of 1 and 5 below are far apart.
      longest = std::max(longest, arm / Way(points, from, table.lastPoint[k]));
      from = table.lastPoint[k];
    }
    if (bounded) {
      EXPECT_LE(longest, 1.0);
      ExpectSegmentsCoverTheirPoints(
          points, {table.segments.begin(), table.segments.begin() + table.count},
          {table.lastPoint.begin(), table.lastPoint.begin() + table.count},
          std::sqrt(options.tolerance));
    } else {
      // Without this half the bounded case could pass on points that never led to long arms.
      EXPECT_GT(longest, 5.0) << "the fixture no longer shows the long arms";
    }
  }
}

}  // namespace
}  // namespace pixtra::vectoriser
