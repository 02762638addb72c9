// The drawing model's geometry helpers.

#include "convert/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pixtra::convert {
namespace {

Point On(Point c, double r, double deg) {
  return {c.x + r * std::cos(deg * std::numbers::pi / 180),
          c.y - r * std::sin(deg * std::numbers::pi / 180)};
}

struct ExtentCase {
  const char* name;
  ArcSegment arc;
  Box expected;
};

// An arc's box is its swept part: a flat arc of a huge circle stays on the
// page (a reader places a drawing by it).
TEST(DrawingExtent, CoversTheSweptPartOfArcs) {
  const Point c{100, 100};
  const ExtentCase cases[] = {
      {"quarter", {c, 10, 0, 90, On(c, 10, 0), On(c, 10, 90)}, {100, 90, 110, 100}},
      {"over the left", {c, 10, 90, 270, On(c, 10, 90), On(c, 10, 270)}, {90, 90, 100, 110}},
      {"circle", {c, 10, 0, 360, On(c, 10, 0), On(c, 10, 0)}, {90, 90, 110, 110}},
      {"flat arc of a huge circle",
       {{0, 10000}, 10000, 89.9, 90.1, On({0, 10000}, 10000, 89.9), On({0, 10000}, 10000, 90.1)},
       {-17.4533, -0.0000, 17.4533, 0.0153}},
  };
  for (const ExtentCase& t : cases) {
    Drawing d;
    d.segments.push_back(t.arc);
    Box b = ExtentOf(d);
    EXPECT_NEAR(b.minX, t.expected.minX, 1e-3) << t.name;
    EXPECT_NEAR(b.minY, t.expected.minY, 1e-3) << t.name;
    EXPECT_NEAR(b.maxX, t.expected.maxX, 1e-3) << t.name;
    EXPECT_NEAR(b.maxY, t.expected.maxY, 1e-3) << t.name;
  }
}

// A full circle is flattened from where its path meets it, not from angle 0.
TEST(DrawingFlatten, FullCircleStartsWhereItsPathMeetsIt) {
  const Point c{100, 100}, meet = On(c, 10, 90);
  ArcSegment circle{c, 10, 0, 360, meet, meet};
  Point last = meet;
  double longest = 0;
  FlattenSegment(Segment{circle}, 0.1, [&](Point p) {
    longest = std::max(longest, std::hypot(p.x - last.x, p.y - last.y));
    last = p;
  });
  EXPECT_LT(longest, 3.0);  // chords of 16 degrees; from angle 0 one would cut 90
  EXPECT_EQ(last, meet);
}

}  // namespace
}  // namespace pixtra::convert
