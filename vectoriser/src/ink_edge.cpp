#include "vectoriser/ink_edge.h"

#include <algorithm>
#include <cmath>

namespace pixtra::vectoriser {

namespace {

struct V {
  double x = 0, y = 0;
};
V operator-(FitPoint a, FitPoint b) { return {a.x - b.x, a.y - b.y}; }
double Length(V v) { return std::hypot(v.x, v.y); }
V Unit(V v) {
  const double l = Length(v);
  return l > 0 ? V{v.x / l, v.y / l} : V{0, 0};
}

// How far the edge lies from the pixel centres across a digital straight
// edge with unit normal n: half a pixel along the axis the edge crosses.
double EdgeOffset(V n) { return 0.5 * std::max(std::fabs(n.x), std::fabs(n.y)); }

// Steps on either side the direction of a side is taken over.
constexpr int kLeg = 1;
// Legs turning by more than this (sine) meet at a corner.
constexpr double kCornerSine = 0.5;

}  // namespace

std::vector<FitPoint> PointsOnInkEdge(const std::vector<FitPoint>& outline, OutlineSide side) {
  const int n = int(outline.size());
  if (n == 0) return {};
  // The background's side of a direction t: left (screen) for an outer
  // boundary, right for a hole's.
  const double s = side == kOuterBoundary ? 1 : -1;
  auto normal = [s](V t) { return V{s * t.y, -s * t.x}; };

  if (n <= 2) {
    double x0 = outline[0].x, x1 = x0, y0 = outline[0].y, y1 = y0;
    for (const FitPoint& p : outline) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    x0 -= 0.5, y0 -= 0.5, x1 += 0.5, y1 += 0.5;
    // Round the box the same way as the walk goes round its ink.
    if (side == kOuterBoundary) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  }

  auto at = [&](int i) { return outline[size_t(((i % n) + n) % n)]; };
  const int leg = std::min(kLeg, (n - 1) / 2);
  std::vector<FitPoint> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const FitPoint p = at(i);
    V in = Unit(p - at(i - std::max(leg, 1)));
    V on = Unit(at(i + std::max(leg, 1)) - p);
    if (Length(in) == 0) in = Unit(p - at(i - 1));
    if (Length(on) == 0) on = Unit(at(i + 1) - p);
    const V n1 = normal(in), n2 = normal(on);
    const double cross = in.x * on.y - in.y * on.x;
    const double dot = in.x * on.x + in.y * on.y;
    V shift;
    if (dot < -0.5) {
      // The tip of a spike: the walk turns back here.
      shift = {0.5 * in.x + 0.5 * (n1.x + n2.x) * 0.5, 0.5 * in.y + 0.5 * (n1.y + n2.y) * 0.5};
    } else if (std::fabs(cross) > kCornerSine) {
      // A corner: where both sides' edges meet (s . n1 = d1, s . n2 = d2).
      const double d1 = EdgeOffset(n1), d2 = EdgeOffset(n2);
      const double det = n1.x * n2.y - n1.y * n2.x;
      shift = {(d1 * n2.y - d2 * n1.y) / det, (n1.x * d2 - n2.x * d1) / det};
    } else {
      const V t = Unit(V{in.x + on.x, in.y + on.y});
      const V m = normal(t);
      const double d = EdgeOffset(m);
      shift = {m.x * d, m.y * d};
    }
    out[size_t(i)] = {p.x + shift.x, p.y + shift.y};
  }
  return out;
}

}  // namespace pixtra::vectoriser
