/*
 * Checks the whole-pixel geometry helpers: direction and turn angles in degrees, distances to a
 * line and between points, half rounding, and the eight direction codes. PixelGeometry remembers
 * earlier results, so several tests repeat a call on one object, or compare it with
 * DirectionAngleUncached, to show that caching leaves the answer unchanged. Coordinates have y
 * pointing down, so an angle of 90 points down the screen. Expected values are exact integers or
 * doubles, which also pins how fractions are dropped.
 */
#include "vectoriser/pixel_geometry.h"

#include <gtest/gtest.h>

namespace pixtra::vectoriser {
namespace {

struct AngleCase {
  PixelPoint from, to;
  int degrees;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AngleCase; without it a failing case would print as raw bytes.
void PrintTo(const AngleCase& c, std::ostream* os) {
  *os << c.from << "->" << c.to << " = " << c.degrees;
}

class DirectionAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(DirectionAngleTest, MatchesCachedUncachedAndSecondCall) {
  const AngleCase& c = GetParam();
  // A new object for each case, so the first call below starts with empty caches and the second
  // repeats the same vector.
  PixelGeometry g;
  EXPECT_EQ(g.DirectionAngle(c.from, c.to), c.degrees);
  EXPECT_EQ(g.DirectionAngle(c.from, c.to), c.degrees) << "from the cache";
  EXPECT_EQ(DirectionAngleUncached(c.from, c.to), c.degrees);
}

// The table pins exact degrees, not one rounding rule: (2, 1) lies at about 26.57 and gives 26,
// its mirror (2, -1) gives 360 - 26 = 334, and (-1, 2) at about 116.57 gives 117. Swapping in a
// plain truncated atan2 would break some rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectionAngleTest,
    ::testing::Values(AngleCase{{0, 0}, {0, 0}, 0}, AngleCase{{0, 0}, {5, 0}, 0},
                      AngleCase{{0, 0}, {-5, 0}, 180}, AngleCase{{0, 0}, {0, 5}, 90},
                      AngleCase{{0, 0}, {0, -5}, 270}, AngleCase{{0, 0}, {4, 4}, 45},
                      AngleCase{{0, 0}, {3, -3}, 315}, AngleCase{{0, 0}, {-2, -2}, 225},
                      AngleCase{{0, 0}, {-7, 7}, 135}, AngleCase{{0, 0}, {-1, 2}, 117},
                      AngleCase{{0, 0}, {2, 1}, 26}, AngleCase{{0, 0}, {2, -1}, 334},
                      AngleCase{{0, 0}, {-2, -1}, 206}, AngleCase{{0, 0}, {100, 1}, 0},
                      AngleCase{{0, 0}, {100, -1}, 0}, AngleCase{{0, 0}, {-100, 1}, 179},
                      AngleCase{{10, 10}, {49, 50}, 45}, AngleCase{{0, 0}, {39, 1}, 1},
                      AngleCase{{0, 0}, {1, 39}, 88}, AngleCase{{0, 0}, {-40, -1}, 182},
                      AngleCase{{0, 0}, {-39, -1}, 181}));

TEST(TurnAngle, SignedTurnAtTheMiddlePoint) {
  PixelGeometry g;
  EXPECT_EQ(g.TurnAngle({0, 0}, {1, 0}, {1, 1}), 90);
  EXPECT_EQ(g.TurnAngle({0, 0}, {1, 0}, {1, -1}), -90);
  EXPECT_EQ(g.TurnAngle({0, 0}, {1, 0}, {2, 0}), 0);
  // A full reversal is reported as +180, not -180.
  EXPECT_EQ(g.TurnAngle({0, 0}, {1, 0}, {0, 0}), 180);
  EXPECT_EQ(g.TurnAngle({0, 0}, {0, -1}, {1, -1}), 90);  // 0 - 270 -> 90
}

TEST(LineDistance, UsesTheLargerCoordinateDifference) {
  PixelGeometry g;
  EXPECT_DOUBLE_EQ(g.LineDistance({1, 1}, {0, 0}, {10, 10}), 0.0);
  // The cross product is 10 and the larger coordinate difference is 10, giving 1.0; the true
  // perpendicular distance would be about 0.71.
  EXPECT_DOUBLE_EQ(g.LineDistance({0, 1}, {0, 0}, {10, 10}), 1.0);
  EXPECT_DOUBLE_EQ(g.LineDistance({5, 3}, {0, 0}, {10, 0}), 3.0);
  // With both line points equal there is no direction to measure against, so the plain distance to
  // that point is expected.
  EXPECT_DOUBLE_EQ(g.LineDistance({3, 4}, {0, 0}, {0, 0}), 5.0) << "degenerate line";
}

TEST(LineDistance, LongLinesDoNotWrapIn16Bits) {
  PixelGeometry g;
  // The cross product here is 300 * 300 = 90000, beyond 16 bits.
  EXPECT_DOUBLE_EQ(g.LineDistance({0, 300}, {0, 0}, {300, 0}), 300.0);
  EXPECT_DOUBLE_EQ(g.LineDistance({30000, 0}, {0, 0}, {0, 30000}), 30000.0);
}

TEST(PointDistance, TruncatedEuclideanInAndOutsideTheCache) {
  PixelGeometry g;
  EXPECT_EQ(g.PointDistance({0, 0}, {3, 4}), 5);
  EXPECT_EQ(g.PointDistance({0, 0}, {1, 1}), 1);
  EXPECT_EQ(g.PointDistance({0, 0}, {1, 1}), 1) << "cached";
  EXPECT_EQ(g.PointDistance({0, 0}, {0, 0}), 0);
  EXPECT_EQ(g.PointDistance({5, 5}, {2, 1}), 5);
  EXPECT_EQ(g.PointDistance({0, 0}, {40, 1}), 40);
  EXPECT_EQ(g.PointDistance({0, 0}, {300, 400}), 500);
  // The difference of 64000 exceeds int16_t, and its square, 4096000000, exceeds a signed 32-bit
  // integer as well.
  EXPECT_EQ(g.PointDistance({-32000, 0}, {32000, 0}), 64000) << "no 16-bit wrap";
}

TEST(PixelGeometry, ClearingTheCachesChangesNoResult) {
  PixelGeometry g;
  int before = g.DirectionAngle({0, 0}, {7, 3});
  int dist = g.PointDistance({0, 0}, {7, 3});
  g.ClearCaches();
  EXPECT_EQ(g.DirectionAngle({0, 0}, {7, 3}), before);
  EXPECT_EQ(g.PointDistance({0, 0}, {7, 3}), dist);
}

// Every short vector in all four quadrants, and some just past the cache:
// the cached direction, when worked out and when looked up, is the uncached one.
TEST(PixelGeometry, CachedDirectionIsTheUncachedOne) {
  PixelGeometry g;
  for (int pass = 0; pass < 2; ++pass)
    for (int dx = -42; dx <= 42; ++dx)
      for (int dy = -42; dy <= 42; ++dy) {
        // The start lies off the origin, with a negative y, so the comparison does not rest on
        // vectors that start at zero.
        const PixelPoint from{100, -50}, to{int16_t(100 + dx), int16_t(-50 + dy)};
        ASSERT_EQ(g.DirectionAngle(from, to), DirectionAngleUncached(from, to))
            << dx << "," << dy << " pass " << pass;
      }
}

TEST(IntegerAboveHalf, RoundsUpOnlyAboveOneHalfAndTruncatesNegatives) {
  // Exactly one half stays down (2.5 gives 2), and negatives drop their fraction (-2.7 gives -2),
  // where std::lround would give 3 and -3.
  const std::pair<double, int> cases[] = {{2.5, 2},  {2.51, 3}, {-2.7, -2}, {0.0, 0},
                                          {0.49, 0}, {7.99, 8}, {-0.5, 0},  {3.0, 3}};
  for (auto [v, expected] : cases) EXPECT_EQ(IntegerAboveHalf(v), expected) << v;
}

TEST(DirectionCodes, StepsAndReverses) {
  EXPECT_EQ(ReverseDirection(kEast), kWest);
  EXPECT_EQ(ReverseDirection(kNorthEast), kSouthWest);
  EXPECT_EQ(ReverseDirection(kSouth), kNorth);
  EXPECT_EQ(ReverseDirection(kSouthEast), kNorthWest);
  // Codes run from 1 to 8, so 8 + 2 = 10 wraps to 2, and 1 - 3 = -2 wraps to 6.
  EXPECT_EQ(WrapDirection(kSouthEast + 2), kNorthEast);
  EXPECT_EQ(WrapDirection(kEast - 3), kSouthWest);
  for (int d = 1; d <= 8; ++d) {
    int r = ReverseDirection(d);
    EXPECT_EQ(kDirectionDx[d], -kDirectionDx[r]);
    EXPECT_EQ(kDirectionDy[d], -kDirectionDy[r]);
    // The code's step points where its angle says (y down, counterclockwise on screen).
    PixelPoint to{kDirectionDx[d], kDirectionDy[d]};
    // For example, code 2 steps to (1, -1), and 360 - 45 = 315; the final modulo turns the 360 of
    // code 1 into 0.
    EXPECT_EQ(DirectionAngleUncached({0, 0}, to), (360 - (d - 1) * 45) % 360) << d;
  }
}

}  // namespace
}  // namespace pixtra::vectoriser
