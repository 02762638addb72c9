#pragma once
// Integer geometry between pixel positions (x right, y down, row 0 at the top),
// shared by the tracing and simplification stages. Results are exact integer
// conversions: angles in whole degrees via the factor 57.2956, truncated toward zero.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace pixtra::vectoriser {

struct PixelPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
std::ostream& operator<<(std::ostream& os, const PixelPoint& p);

// The 8-neighbour direction codes, counterclockwise on the screen from east.
enum DirectionCode : int16_t {
  kEast = 1,
  kNorthEast = 2,
  kNorth = 3,
  kNorthWest = 4,
  kWest = 5,
  kSouthWest = 6,
  kSouth = 7,
  kSouthEast = 8,
};

// Step of code 1..8 (index 0 is the zero step).
inline constexpr std::array<int16_t, 9> kDirectionDx = {0, 1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr std::array<int16_t, 9> kDirectionDy = {0, 0, -1, -1, -1, 0, 1, 1, 1};

// Code taken round into 1..8 (any integer, e.g. d + 2 or d - 3).
constexpr int WrapDirection(int code) { return ((code - 1) % 8 + 8) % 8 + 1; }
// The opposite direction: c + 4 taken round.
constexpr int ReverseDirection(int code) { return WrapDirection(code + 4); }

// Degrees to whole-degree factor used throughout the engine (not exactly 180/pi).
inline constexpr double kDegreesPerRadian = 57.2956;

// v truncated toward zero, plus 1 when the dropped part exceeds 0.5 (2.5 -> 2, 2.51 -> 3, -2.7 ->
// -2).
int IntegerAboveHalf(double v);

// Direction of from->to in degrees 0..359, measured from +x towards +y (clockwise on screen).
int DirectionAngleUncached(PixelPoint from, PixelPoint to);

// The geometry functions with the angle and distance caches for short vectors
// (both differences below 40). The caches only save time; they never change a result.
class PixelGeometry {
 public:
  // Forgets both caches; the run does this before every scan.
  void ClearCaches();

  // Degrees 0..359 of from->to, clockwise on screen; 0 for a zero vector.
  // Inline for the short vectors: the corner detector turns at every point.
  int DirectionAngle(PixelPoint from, PixelPoint to) {
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    if (dx > -kCacheSize && dx < kCacheSize && dy > -kCacheSize && dy < kCacheSize) {
      int16_t& a = angleCache_[size_t(dx + kCacheSize - 1)][size_t(dy + kCacheSize - 1)];
      if (a < 0) a = static_cast<int16_t>(DirectionAngleUncached(from, to));
      return a;
    }
    return DirectionAngleUncached(from, to);
  }
  // Turn at b from a->b to b->c in degrees -179..180 (positive = clockwise on screen).
  int TurnAngle(PixelPoint a, PixelPoint b, PixelPoint c) {
    int g = DirectionAngle(b, c) - DirectionAngle(a, b);
    if (g < -180) g += 360;
    if (g > 180) g -= 360;
    return g;
  }
  // |cross product| / max(|dx|, |dy|) of p against the line q-r (up to sqrt 2 times the true
  // distance); the Euclidean distance p-q when q == r.
  // Inline: the corner detector and the fitter call it for every traced point.
  static double LineDistance(PixelPoint p, PixelPoint q, PixelPoint r) {
    // Products in 32 bits: coordinates span up to 32767, so 16-bit products would wrap.
    int32_t dx = r.x - q.x;
    int32_t dy = r.y - q.y;
    int64_t c = int64_t{p.x - q.x} * dy - int64_t{dx} * (p.y - q.y);
    int32_t m = std::max(std::abs(dx), std::abs(dy));
    if (m != 0) return static_cast<double>(c < 0 ? -c : c) / m;
    double ex = p.x - q.x, ey = p.y - q.y;
    return std::sqrt(ex * ex + ey * ey);
  }
  // Euclidean distance truncated toward zero.
  int PointDistance(PixelPoint p, PixelPoint q);

  static constexpr int kCacheSize = 40;

 private:
  static constexpr std::array<std::array<int16_t, 2 * kCacheSize - 1>, 2 * kCacheSize - 1>
  EmptyAngles() {
    std::array<std::array<int16_t, 2 * kCacheSize - 1>, 2 * kCacheSize - 1> a{};
    for (auto& row : a) row.fill(-1);
    return a;
  }

  // Directions of the vectors (dx, dy), both within kCacheSize - 1 of zero, at
  // [dx + kCacheSize - 1][dy + kCacheSize - 1]; -1 where not worked out yet.
  std::array<std::array<int16_t, 2 * kCacheSize - 1>, 2 * kCacheSize - 1> angleCache_ =
      EmptyAngles();
  std::array<std::array<int16_t, kCacheSize>, kCacheSize> distanceCache_{};
};

}  // namespace pixtra::vectoriser
