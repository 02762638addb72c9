#pragma once
// The points of one traced centre line, from the tracer through simplification
// and curve recognition to the output. One table exists; each path overwrites it.

#include <array>
#include <cstdint>
#include <ostream>

#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {

inline constexpr int kPathPointCapacity = 1200;
// The simplification looks up to two entries past the last point; these stay
// zero so such looks are well defined.
inline constexpr int kPathPointSlack = 4;

// Point kinds (cr).
enum PointKind : int16_t {
  kDropped = 0,
  kLineVertex = 1,
  kInCurve = 2,
  kCurveStart = 3,
  kCurveEnd = 4,
  kCurveJoint = 5,  // end of one curve and start of the next
};

struct PathPoint {
  int16_t x = 0;
  int16_t y = 0;
  int16_t Cc = 0;         // direction code of the step from this point; 0 at the last point
  int16_t Dc = 0;         // direction change at this point
  int16_t pairSum = 0;    // Dc summed with the nearest other change
  int16_t runSum = 0;     // sum of Dc over the run of non-zero Dc holding this point
  int16_t runLength = 0;  // length of that run; 0 where Dc is 0
  int16_t Kc = 0;         // length of the straight run at this point
  int16_t Qc = 0;         // Kc of this point minus Kc of the next
  int16_t cr = 0;         // PointKind
  friend bool operator==(const PathPoint&, const PathPoint&) = default;
};
std::ostream& operator<<(std::ostream& os, const PathPoint& p);

struct PathPointTable {
  std::array<PathPoint, kPathPointCapacity + kPathPointSlack> points{};
  int count = 0;

  PathPoint& operator[](int i) { return points[size_t(i)]; }
  const PathPoint& operator[](int i) const { return points[size_t(i)]; }
  PixelPoint At(int i) const { return {points[size_t(i)].x, points[size_t(i)].y}; }
  void Clear() { count = 0; }
  bool full() const { return count >= kPathPointCapacity; }
  // Appends a point with its step code and all work fields 0; false when full.
  bool Append(int x, int y, int Cc);
  // Zeroes every work field (Dc .. cr) and the slack past the last point
  // (entries beyond it may hold an earlier path's points).
  void ClearWorkFields();
  // The next vertex (cr != 0) after i, or -1.
  int NextVertex(int i) const;
};

}  // namespace pixtra::vectoriser
