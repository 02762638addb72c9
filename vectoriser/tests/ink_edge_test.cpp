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

}  // namespace
}  // namespace pixtra::vectoriser
