#pragma once
// Small geometry the drawing generators share.

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "app/sample_drawings.h"

namespace pixtra::sample {

inline constexpr double kSampleDegree = std::numbers::pi / 180.0;

// The point at `deg` (counterclockwise as seen) on the circle (c, r).
inline Point Polar(Point c, double r, double deg) {
  return {c.x + r * std::cos(deg * kSampleDegree), c.y - r * std::sin(deg * kSampleDegree)};
}

// The corners of a w x h rectangle about c, turned by `deg`.
inline std::vector<Point> RotatedRectangle(Point c, double w, double h, double deg) {
  std::vector<Point> out;
  const double cs = std::cos(deg * kSampleDegree), sn = std::sin(deg * kSampleDegree);
  for (auto [u, v] :
       {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}) {
    out.push_back({c.x + u * cs + v * sn, c.y - u * sn + v * cs});
  }
  return out;
}

}  // namespace pixtra::sample
