/*
 * Works out directions in whole degrees and distances in whole pixels, cutting fractions off. Axes
 * and diagonals are answered exactly before atan2 is used. Short distances are kept in a table
 * filled on demand and indexed by absolute differences, so both orders of two points share an
 * entry.
 */
#include "vectoriser/pixel_geometry.h"

#include <cmath>
#include <cstdlib>

namespace pixtra::vectoriser {

std::ostream& operator<<(std::ostream& os, const PixelPoint& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

// Exactly half goes down: 2.5 gives 2, 2.6 gives 3. Negative values are cut towards zero, -2.7 to
// -2.
int IntegerAboveHalf(double v) {
  double t = std::trunc(v);
  return static_cast<int>(t) + (v - t > 0.5 ? 1 : 0);
}

namespace {

// Exact directions, tested in a fixed order; -1 when none applies.
int ExactAngle(int dx, int dy) {
  // Tested first, so two equal points give 0.
  if (dy == 0) return dx >= 0 ? 0 : 180;
  if (dx == 0) return dy > 0 ? 90 : 270;
  if (dx == dy) return dx > 0 ? 45 : 225;
  if (dx == -dy) return dx > 0 ? 315 : 135;
  return -1;
}

int FirstQuadrantAngle(int ax, int ay) {
  return static_cast<int>(std::atan2(static_cast<double>(ay), static_cast<double>(ax)) *
                          kDegreesPerRadian);
}

// The angle was truncated before it is mirrored: for dx = -3, dy = 1 the 18.4 degrees become 18
// and then 162, where WideAngle would give 161.
int FromFirstQuadrant(int a, int dx, int dy) {
  if (dx >= 0) return dy >= 0 ? a : 360 - a;
  return dy >= 0 ? 180 - a : 180 + a;
}

int WideAngle(int dx, int dy) {
  int a = static_cast<int>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) *
                           kDegreesPerRadian);
  return a < 0 ? a + 360 : a;
}

int TruncatedLength(int a, int b) {
  return static_cast<int>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
}

}  // namespace

int DirectionAngleUncached(PixelPoint from, PixelPoint to) {
  int dx = to.x - from.x;
  int dy = to.y - from.y;
  if (int exact = ExactAngle(dx, dy); exact >= 0) return exact;
  int ax = std::abs(dx), ay = std::abs(dy);
  if (ax < PixelGeometry::kCacheSize && ay < PixelGeometry::kCacheSize) {
    return FromFirstQuadrant(FirstQuadrantAngle(ax, ay), dx, dy);
  }
  return WideAngle(dx, dy);
}

void PixelGeometry::ClearCaches() {
  angleCache_ = EmptyAngles();
  distanceCache_ = {};
}

int PixelGeometry::PointDistance(PixelPoint p, PixelPoint q) {
  int a = std::abs(q.x - p.x);
  int b = std::abs(q.y - p.y);
  if (a >= kCacheSize || b >= kCacheSize) return TruncatedLength(a, b);
  int16_t& d = distanceCache_[a][b];
  // Zero means not yet computed; equal points, whose distance is 0, are computed again each time.
  if (d == 0) d = static_cast<int16_t>(TruncatedLength(a, b));
  return d;
}

}  // namespace pixtra::vectoriser
