// Outline points on the ink's edge: the walk of a traced outline moved onto
// the edges of its pixel squares.

#include "vectoriser/ink_edge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "outline_grid.h"

namespace pixtra::vectoriser {
namespace {

using test::OutlineGrid;

// The closed walk the tracer takes round an outline from (x, y).
std::vector<FitPoint> Walk(OutlineGrid& grid, int x, int y, int side) {
  std::vector<FitPoint> points{{double(x), double(y)}};
  int cx = x, cy = y, d = 1, ax = -1, ay = -1, ad = 0;
  for (int i = 0; i < 10000; ++i) {
    ContourStep s = NextContourPixel(grid, cx, cy, side, d);
    if (!s.moved) break;
    cx = s.x, cy = s.y, d = s.direction;
    if (ad == 0) {
      ax = cx, ay = cy, ad = d;
    } else if (cx == ax && cy == ay && d == ad) {
      points.pop_back();  // the start again
      break;
    }
    points.push_back({double(cx), double(cy)});
  }
  return points;
}

// Distance of p from the boundary of the box [x0, x1] x [y0, y1].
double FromBox(FitPoint p, double x0, double y0, double x1, double y1) {
  const double dx = std::max({x0 - p.x, p.x - x1, 0.0});
  const double dy = std::max({y0 - p.y, p.y - y1, 0.0});
  if (dx > 0 || dy > 0) return std::hypot(dx, dy);
  return std::min({p.x - x0, x1 - p.x, p.y - y0, y1 - p.y});
}

struct BoxCase {
  const char* name;
  const char* art;
  int x, y, side;
  double x0, y0, x1, y1;    // the pixel squares' edge the points must lie on
  double tolerance = 1e-9;  // a hole's walk cuts its corners diagonally
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class InkEdge : public ::testing::TestWithParam<BoxCase> {};

TEST_P(InkEdge, PointsLieOnThePixelSquaresEdge) {
  const BoxCase& c = GetParam();
  OutlineGrid grid = OutlineGrid::FromAscii(c.art);
  const std::vector<FitPoint> walk = Walk(grid, c.x, c.y, c.side);
  const std::vector<FitPoint> edge = PointsOnInkEdge(walk, OutlineSide(c.side));
  ASSERT_FALSE(edge.empty());
  for (const FitPoint& p : edge)
    EXPECT_NEAR(FromBox(p, c.x0, c.y0, c.x1, c.y1), 0, c.tolerance) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, InkEdge,
    ::testing::Values(
        BoxCase{"Block", "------\n-****-\n-****-\n-****-\n------\n", 1, 1, 0, 0.5, 0.5, 4.5, 3.5},
        BoxCase{"ThreeRowLine", "-----------\n-*********-\n-*********-\n-*********-\n", 1, 1, 0,
                0.5, 0.5, 9.5, 3.5},
        BoxCase{"LonePixel", "---\n-*-\n---\n", 1, 1, 0, 0.5, 0.5, 1.5, 1.5},
        BoxCase{"Hole",
                "******\n"
                "*----*\n"
                "*----*\n"
                "******\n",
                1, 0, 1, 0.5, 0.5, 4.5, 2.5, 0.11}),
    [](const auto& info) { return std::string(info.param.name); });

// A one-pixel line becomes a band a pixel wide: every point half a pixel
// above or below the centres, or half a pixel beyond an end.
TEST(InkEdgeLine, OnePixelLineBecomesABandOneWide) {
  OutlineGrid grid = OutlineGrid::FromAscii("--------\n-******-\n--------\n");
  const std::vector<FitPoint> edge = PointsOnInkEdge(Walk(grid, 1, 1, 0), kOuterBoundary);
  double above = 0, below = 0;
  for (const FitPoint& p : edge) {
    EXPECT_NEAR(std::fabs(p.y - 1), 0.5, 0.5 + 1e-9) << p;
    EXPECT_GE(p.x, 0.5 - 1e-9);
    EXPECT_LE(p.x, 6.5 + 1e-9);
    above += p.y < 1 - 0.25;
    below += p.y > 1 + 0.25;
  }
  EXPECT_GE(above, 3);
  EXPECT_GE(below, 3);
}

// The table of pixel steps must give exactly what the point-by-point
// reference gives, on real walks and on made-up ones: every step of the
// 3 x 3 neighbourhood (standing still included), steps off the pixel grid,
// and mixtures of both.
struct WalkCase {
  const char* name;
  std::vector<FitPoint> walk;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

std::vector<FitPoint> TracedWalk(const char* art, int x, int y, int side) {
  OutlineGrid grid = OutlineGrid::FromAscii(art);
  return Walk(grid, x, y, side);
}

// A walk of `n` random steps from the 3 x 3 neighbourhood; with `offGrid`,
// every `offGrid`-th step is a fraction of a pixel or several pixels long.
std::vector<FitPoint> RandomWalk(unsigned seed, int n, int offGrid) {
  std::vector<FitPoint> walk{{10, 10}};
  unsigned r = seed;
  auto next = [&r] { return r = r * 1103515245u + 12345u, (r >> 16) & 0x7fff; };
  for (int i = 1; i < n; ++i) {
    FitPoint p = walk.back();
    if (offGrid > 0 && i % offGrid == 0) {
      p.x += (int(next() % 401) - 200) / 64.0;
      p.y += (int(next() % 401) - 200) / 64.0;
    } else {
      p.x += int(next() % 3) - 1;
      p.y += int(next() % 3) - 1;
    }
    walk.push_back(p);
  }
  return walk;
}

class InkEdgeReference : public ::testing::TestWithParam<WalkCase> {};

TEST_P(InkEdgeReference, TableGivesTheReferencesPointsExactly) {
  const std::vector<FitPoint>& walk = GetParam().walk;
  for (OutlineSide side : {kOuterBoundary, kHoleBoundary}) {
    const std::vector<FitPoint> fast = PointsOnInkEdge(walk, side);
    const std::vector<FitPoint> plain = detail::PointsOnInkEdgeReference(walk, side);
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      // Bit for bit: the fitted output is compared byte by byte elsewhere.
      EXPECT_EQ(fast[i].x, plain[i].x) << "side " << int(side) << " point " << i;
      EXPECT_EQ(fast[i].y, plain[i].y) << "side " << int(side) << " point " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, InkEdgeReference,
    ::testing::Values(
        WalkCase{"Block", TracedWalk("------\n-****-\n-****-\n-****-\n------\n", 1, 1, 0)},
        WalkCase{"Hole", TracedWalk("******\n*----*\n*----*\n******\n", 1, 0, 1)},
        WalkCase{"OnePixelLine", TracedWalk("--------\n-******-\n--------\n", 1, 1, 0)},
        WalkCase{"Spike",
                 TracedWalk("-------\n---*---\n---*---\n-*****-\n-*****-\n-------\n", 3, 1, 0)},
        WalkCase{"Diagonal",
                 TracedWalk("------\n-*----\n--*---\n---**-\n---**-\n------\n", 1, 1, 0)},
        WalkCase{"ThreePoints", {{0, 0}, {1, 0}, {1, 1}}},
        WalkCase{"StandingStill", {{2, 2}, {2, 2}, {3, 2}, {3, 2}, {3, 3}}},
        WalkCase{"OffGridOnly", {{0, 0}, {2.5, 0.25}, {3, 4}, {-1, 2.75}}},
        WalkCase{"RandomPixelSteps", RandomWalk(1, 500, 0)},
        WalkCase{"RandomPixelSteps2", RandomWalk(77, 333, 0)},
        WalkCase{"RandomMixedSteps", RandomWalk(5, 400, 7)},
        WalkCase{"RandomMostlyOffGrid", RandomWalk(9, 200, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixtra::vectoriser
