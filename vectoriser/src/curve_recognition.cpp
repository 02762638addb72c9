// Marks curves among the vertices of a simplified centre line and tidies the
// straight stretches between them.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vectoriser/process_path.h"

namespace pixtra::vectoriser {

namespace {

bool SameSign(int a, int b) { return (a >= 0) == (b >= 0); }

}  // namespace

void RecogniseCurves(PixelGeometry& g, const VectoriserOptions& options, PathPointTable& table) {
  // A 0 divisor means the smallest sensible one; the replacement is the same
  // in every run, so it is made here rather than in the options.
  const double lambdacorrect = options.lambdacorrect == 0 ? 0.01 : options.lambdacorrect;
  const int lenfactor = options.lenfactor == 0 ? 1 : options.lenfactor;

  int D = -1, A = -1, B = -1;
  bool previousWasCurve = false;
  for (int C = table.NextVertex(-1); C >= 0; C = table.NextVertex(C)) {
    if (A < 0) {
      A = C;
      continue;
    }
    if (B < 0) {
      B = C;
      continue;
    }
    const PixelPoint pa = table.At(A), pb = table.At(B), pc = table.At(C);
    const int w = g.TurnAngle(pa, pb, pc);
    const int w0 = D >= 0 ? g.TurnAngle(table.At(D), pa, pb) : w;
    const double lab = g.PointDistance(pa, pb);
    const double lbc = g.PointDistance(pb, pc);
    const double shorter = std::min(lab, lbc);
    const double longer = std::max(lab, lbc);
    const double ratio = shorter < 1e-08 ? 100 : longer / shorter;
    const bool shortLegs = longer < 10;
    const double L = shortLegs ? 1 : longer;
    const double q = shortLegs ? 1 : std::abs(w) / lambdacorrect;
    const int k = int(L * 10 / lenfactor);
    const bool curvePiece =
        std::abs(w) < options.conicangle - k && options.lambdaangle - q > ratio && SameSign(w, w0);
    if (curvePiece) {
      PathPoint& a = table[A];
      a.cr = previousWasCurve ? kInCurve : (a.cr == kCurveEnd ? kCurveJoint : kCurveStart);
      table[B].cr = kInCurve;
      table[C].cr = kInCurve;
      previousWasCurve = true;
    } else {
      if (table[B].cr == kInCurve) table[B].cr = kCurveEnd;
      previousWasCurve = false;
    }
    D = A;
    A = B;
    B = C;
  }
  if (B >= 0 && table[B].cr == kInCurve) table[B].cr = kCurveEnd;
}

namespace {

constexpr double kStretchTolerance = 2.0;

// One pass over the stretch a .. e; true when a vertex was dropped.
bool SimplifyStretchOnce(PathPointTable& table, int a, int e) {
  const PixelPoint pa = table.At(a);
  const PixelPoint pe = table.At(e);
  bool allWithin = true;
  int farthest = -1;
  double farthestDistance = 0;
  for (int i = a + 1; i < e; ++i) {
    const double d = PixelGeometry::LineDistance(table.At(i), pa, pe);
    if (d > kStretchTolerance) allWithin = false;
    if (farthest < 0 || d > farthestDistance) {
      farthest = i;
      farthestDistance = d;
    }
  }
  if (allWithin) {
    bool changed = false;
    for (int i = a + 1; i < e; ++i) {
      if (table[i].cr == kLineVertex) {
        table[i].cr = kDropped;
        changed = true;
      }
    }
    return changed;
  }

  int o = -1, t = -1;
  for (int i = a + 1; i < e; ++i) {
    if (table[i].cr == kDropped) continue;
    if (o < 0) o = i;
    t = i;
  }
  if (o < 0) {
    table[farthest].cr = kLineVertex;
    return false;
  }
  int split = o;
  if (o != t && PixelGeometry::LineDistance(table.At(t), pa, pe) >
                    PixelGeometry::LineDistance(table.At(o), pa, pe)) {
    split = t;
  }
  const bool left = SimplifyStretchOnce(table, a, split);
  const bool right = SimplifyStretchOnce(table, split, e);
  return left || right;
}

void SimplifyStretch(PathPointTable& table, int a, int e) {
  // Every change drops a vertex, and vertices come back only where a span has
  // none; the bound guards against such a pair of spans trading one forever.
  const int maxPasses = 4 * (e - a) + 4;
  for (int pass = 0; pass < maxPasses && SimplifyStretchOnce(table, a, e); ++pass) {
  }
}

}  // namespace

void CleanStraightStretches(PathPointTable& table) {
  enum { kStart, kInStretch, kInCurveState } state = kStart;
  int opening = -1;
  int lastSeen = -1;
  for (int v = table.NextVertex(-1); v >= 0; v = table.NextVertex(v)) {
    lastSeen = v;
    const int kind = table[v].cr;
    if (state == kStart) {
      if (kind == kLineVertex) {
        state = kInStretch;
        opening = v;
      } else {
        state = kInCurveState;
      }
    } else if (state == kInStretch) {
      if (kind == kCurveStart) {
        SimplifyStretch(table, opening, v);
        state = kInCurveState;
      }
    } else if (kind == kCurveEnd) {
      state = kInStretch;
      opening = v;
    }
  }
  if (lastSeen >= 0 && table[lastSeen].cr == kLineVertex && state == kInStretch) {
    SimplifyStretch(table, opening, lastSeen);
  }
}

}  // namespace pixtra::vectoriser
