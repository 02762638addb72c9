#include "vectoriser/ink_edge.h"

#include <algorithm>
#include <array>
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

// Where the point between an incoming and an outgoing unit direction moves
// to, relative to it; `s` picks the background's side (1 outer, -1 hole).
V EdgeShift(V in, V on, double s) {
  auto normal = [s](V t) { return V{s * t.y, -s * t.x}; };
  const V n1 = normal(in), n2 = normal(on);
  const double cross = in.x * on.y - in.y * on.x;
  const double dot = in.x * on.x + in.y * on.y;
  if (dot < -0.5) {
    // The tip of a spike: the walk turns back here.
    return {0.5 * in.x + 0.5 * (n1.x + n2.x) * 0.5, 0.5 * in.y + 0.5 * (n1.y + n2.y) * 0.5};
  }
  if (std::fabs(cross) > kCornerSine) {
    // A corner: where both sides' edges meet (s . n1 = d1, s . n2 = d2).
    const double d1 = EdgeOffset(n1), d2 = EdgeOffset(n2);
    const double det = n1.x * n2.y - n1.y * n2.x;
    return {(d1 * n2.y - d2 * n1.y) / det, (n1.x * d2 - n2.x * d1) / det};
  }
  const V t = Unit(V{in.x + on.x, in.y + on.y});
  const V m = normal(t);
  const double d = EdgeOffset(m);
  return {m.x * d, m.y * d};
}

// The box round a walk of one or two pixels, gone round the same way as the
// walk goes round its ink.
std::vector<FitPoint> BoxRound(const std::vector<FitPoint>& outline, OutlineSide side) {
  double x0 = outline[0].x, x1 = x0, y0 = outline[0].y, y1 = y0;
  for (const FitPoint& p : outline) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  x0 -= 0.5, y0 -= 0.5, x1 += 0.5, y1 += 0.5;
  if (side == kOuterBoundary) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// A step of the walk between pixel centres as 0..8 ((dx + 1) * 3 + dy + 1),
// or -1 for any other step.
int StepCode(V d) {
  auto unit = [](double v) { return v == -1 || v == 0 || v == 1; };
  if (!unit(d.x) || !unit(d.y)) return -1;
  return int(d.x + 1) * 3 + int(d.y + 1);
}

// The shift for every pair of pixel steps (in, on), for one side, worked out
// once by EdgeShift itself: a walk over pixel centres has only these 81.
using ShiftTable = std::array<V, 81>;
ShiftTable MakeShiftTable(double s) {
  ShiftTable table{};
  for (int a = 0; a < 9; ++a) {
    for (int b = 0; b < 9; ++b) {
      const V in = Unit(V{double(a / 3 - 1), double(a % 3 - 1)});
      const V on = Unit(V{double(b / 3 - 1), double(b % 3 - 1)});
      table[size_t(a * 9 + b)] = EdgeShift(in, on, s);
    }
  }
  return table;
}

}  // namespace

std::vector<FitPoint> PointsOnInkEdge(const std::vector<FitPoint>& outline, OutlineSide side) {
  const int n = int(outline.size());
  if (n == 0) return {};
  if (n <= 2) return BoxRound(outline, side);
  static const ShiftTable outer = MakeShiftTable(1), hole = MakeShiftTable(-1);
  const double s = side == kOuterBoundary ? 1 : -1;
  const ShiftTable& table = side == kOuterBoundary ? outer : hole;
  // Each step is the outgoing leg of one point and the incoming one of the
  // next, so it is classified (and, off the pixel grid, made a unit vector)
  // once.
  std::vector<FitPoint> out(static_cast<size_t>(n));
  V inStep = outline[0] - outline[size_t(n - 1)];
  int inCode = StepCode(inStep);
  for (int i = 0; i < n; ++i) {
    const FitPoint p = outline[size_t(i)];
    const V onStep = outline[size_t(i + 1 < n ? i + 1 : 0)] - p;
    const int onCode = StepCode(onStep);
    V shift;
    if (inCode >= 0 && onCode >= 0) {
      shift = table[size_t(inCode * 9 + onCode)];
    } else {
      shift = EdgeShift(Unit(inStep), Unit(onStep), s);
    }
    out[size_t(i)] = {p.x + shift.x, p.y + shift.y};
    inStep = onStep, inCode = onCode;
  }
  return out;
}

namespace detail {

std::vector<FitPoint> PointsOnInkEdgeReference(const std::vector<FitPoint>& outline,
                                               OutlineSide side) {
  const int n = int(outline.size());
  if (n == 0) return {};
  if (n <= 2) return BoxRound(outline, side);
  const double s = side == kOuterBoundary ? 1 : -1;
  auto at = [&](int i) { return outline[size_t(((i % n) + n) % n)]; };
  std::vector<FitPoint> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const FitPoint p = at(i);
    const V shift = EdgeShift(Unit(p - at(i - 1)), Unit(at(i + 1) - p), s);
    out[size_t(i)] = {p.x + shift.x, p.y + shift.y};
  }
  return out;
}

}  // namespace detail

}  // namespace pixtra::vectoriser
