/*
 * Checks when FitArc turns a run of outline points into an arc record and when it refuses. Helpers
 * build points on a circle, reverse them or push one off the circle, and Buffer copies them into
 * the form FitArc takes. One table of cases holds points with the exact record expected, the other
 * holds points that must give no arc.
 */
#include "vectoriser/arc_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pixtra::vectoriser {
namespace {

// n points on a circle, counterclockwise on the screen (y down) from fromDeg to toDeg.
std::vector<FitPoint> Arc(double cx, double cy, double r, double fromDeg, double toDeg, int n) {
  std::vector<FitPoint> points;
  for (int k = 0; k < n; ++k) {
    // Both end angles are included, so n must be at least 2. With n = 20, a quarter turn goes in
    // 19 steps of about 4.7 degrees.
    const double a = (fromDeg + (toDeg - fromDeg) * k / (n - 1)) * M_PI / 180;
    points.push_back({cx + r * std::cos(a), cy - r * std::sin(a)});
  }
  return points;
}

std::vector<FitPoint> Reversed(std::vector<FitPoint> points) {
  std::reverse(points.begin(), points.end());
  return points;
}

// Moves point k outward from the circle's centre (100, 100) by d.
std::vector<FitPoint> Bumped(std::vector<FitPoint> points, int k, double d) {
  const double dx = points[k].x - 100, dy = points[k].y - 100;
  // The point must not be the centre itself, as its length of 0 would be divided by.
  const double len = std::hypot(dx, dy);
  points[k] = {points[k].x + d * dx / len, points[k].y + d * dy / len};
  return points;
}

OutlinePointBuffer Buffer(const std::vector<FitPoint>& points) {
  OutlinePointBuffer buffer;
  for (const FitPoint& p : points) buffer.Append(p.x, p.y);
  return buffer;
}

struct ArcRow {
  const char* name;
  std::vector<FitPoint> points;
  // Fields are start, end, centre, two radii and two angles in tenths of a degree. Real ends are
  // cut to whole pixels: LowerHalf ends at x = 200 + 30 * cos(350) = 229.54, and the record holds
  // 229. A reversed run swaps start and end but keeps the angles.
  VafArc expected;
};

// googletest finds this by its name and prints the row's name in place of its raw bytes.
void PrintTo(const ArcRow& row, std::ostream* os) { *os << row.name; }

class FitArcAccepts : public testing::TestWithParam<ArcRow> {};

TEST_P(FitArcAccepts, GivesTheArcRecord) {
  const std::optional<VafArc> arc = FitArc(Buffer(GetParam().points));
  // Stops the test here if there is no arc, since the next line reads the value.
  ASSERT_TRUE(arc.has_value());
  EXPECT_EQ(*arc, GetParam().expected);
}

// The quarter turn comes out as 899, not 900: the angle constant and the
// truncation of the written angles make it so.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitArcAccepts,
    testing::Values(ArcRow{"QuarterCounterclockwise",
                           Arc(100, 100, 50, 0, 90, 20),
                           {{150, 100}, {100, 50}, {100, 100}, 50, 50, 0, 899}},
                    ArcRow{"QuarterClockwiseSameAngles",
                           Reversed(Arc(100, 100, 50, 0, 90, 20)),
                           {{100, 50}, {150, 100}, {100, 100}, 50, 50, 0, 899}},
                    ArcRow{"LowerHalf",
                           Arc(200, 80, 30, 180, 350, 41),
                           {{170, 80}, {229, 85}, {200, 80}, 30, 30, 1800, 3500}},
                    ArcRow{"FullCircle",
                           Arc(60, 60, 25, 0, 360, 37),
                           {{85, 60}, {85, 60}, {60, 60}, 25, 25, 0, 3600}},
                    ArcRow{
                        "WholePixels",
                        // a traced quarter of radius 20: every point within a pixel of the circle
                        {{20, 0},
                         {20, -3},
                         {19, -6},
                         {18, -9},
                         {16, -12},
                         {14, -14},
                         {12, -16},
                         {9, -18},
                         {6, -19},
                         {3, -20},
                         {0, -20}},
                        {{20, 0}, {0, -20}, {0, 0}, 20, 20, 0, 899}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectRow {
  const char* name;
  std::vector<FitPoint> points;
};

void PrintTo(const RejectRow& row, std::ostream* os) { *os << row.name; }

class FitArcRejects : public testing::TestWithParam<RejectRow> {};

TEST_P(FitArcRejects, GivesNoArc) { EXPECT_FALSE(FitArc(Buffer(GetParam().points)).has_value()); }

// Each row breaks the fit in its own way. OnePointTooFar moves a single point from radius 50 to
// 53, so one outlier is enough to refuse the arc. The circle through the HugeRadius points has a
// radius of about 250000, while a 16-bit field ends at 32767. The row names become test names, so
// they must be unique and keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitArcRejects,
    testing::Values(RejectRow{"Collinear", {{0, 0}, {5, 0}, {10, 0}, {15, 0}}},
                    RejectRow{"AllEqual", {{3, 3}, {3, 3}, {3, 3}}},
                    RejectRow{"Corner", {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}}},
                    RejectRow{"OnePointTooFar", Bumped(Arc(100, 100, 50, 0, 90, 20), 10, 3.0)},
                    // nearly straight: the circle would be far too large for the record
                    RejectRow{"HugeRadius", {{0, 0}, {500, 1}, {1000, 1}, {1500, 0}}},
                    RejectRow{"Empty", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::vectoriser
