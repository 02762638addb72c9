// Circles and arcs out of the pieces the tracer left: a closed chain that
// fits one circle becomes the circle, a run of neighbouring pieces on one
// circle one arc.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "cad_paths.h"

namespace pixtra::convert::cad {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kMinRadius = 1.5;
constexpr double kMaxRadius = 1e5;
// A traced point may step back this far round the centre (rounding at
// the joints) without the chain counting as turning back.
constexpr double kBackStep = 1.5;
// Arcs of at most this sweep (degrees) count by their ends and middle only.
constexpr double kShortArc = 60;

// Solves the symmetric 3 x 3 system m x = v; false when it is singular.
bool Solve3(double m[3][3], double v[3], double x[3]) {
  double a[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a[i][j] = m[i][j];
    a[i][3] = v[i];
  }
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 3; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    if (!(std::fabs(a[pivot][col]) > 1e-12)) return false;
    std::swap(a[col], a[pivot]);
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      double f = a[r][col] / a[col][col];
      for (int k = col; k < 4; ++k) a[r][k] -= f * a[col][k];
    }
  }
  for (int i = 0; i < 3; ++i) x[i] = a[i][3] / a[i][i];
  return true;
}

bool IsCurve(const Segment& s) { return !std::holds_alternative<LineSegment>(s); }

struct RunFit {
  Circle circle;
  double sweep = 0;  // signed, counterclockwise positive
};

// Whether segments [a, b) of `p` lie on one circle within the tolerances,
// running round it one way.
bool FitRun(const std::vector<Segment>& p, size_t a, size_t b, const CleanupTolerances& t,
            RunFit& out) {
  // The ends of every piece must lie near the circle, and so must long arcs
  // and Beziers all along; of a short arc only its middle is looked at, as
  // loosely as a chord's: on a noisy scan the tracer fits short arcs of
  // quite another radius to a few wobbling pixels.
  std::vector<Point> points{StartOf(p[a])}, loose;
  for (size_t i = a; i < b; ++i) {
    const auto* arc = std::get_if<ArcSegment>(&p[i]);
    if (arc && ArcSweep(*arc) <= kShortArc) {
      double sweep = ArcSweep(*arc);
      loose.push_back(
          ArcPoint(*arc, ArcReversed(*arc) ? arc->angle2 - sweep / 2 : arc->angle1 + sweep / 2));
      points.push_back(EndOf(p[i]));
    } else if (arc || std::holds_alternative<BezierSegment>(p[i])) {
      FlattenSegment(p[i], 0.25, [&](Point q) { points.push_back(q); });
    } else {
      points.push_back(EndOf(p[i]));
    }
  }
  std::vector<Point> all = points;
  all.insert(all.end(), loose.begin(), loose.end());
  if (all.size() < 3) return false;
  Circle c;
  if (!FitCircle(all, c) || !(c.radius >= kMinRadius && c.radius <= kMaxRadius)) return false;
  const double chord = std::max(t.chord, std::min(0.3 * c.radius, 1.25 * t.chord));
  for (Point q : points) {
    if (std::fabs(Distance(q, c.centre) - c.radius) > t.circle) return false;
  }
  for (Point q : loose) {
    if (std::fabs(Distance(q, c.centre) - c.radius) > chord) return false;
  }
  for (size_t i = a; i < b; ++i) {
    const auto* l = std::get_if<LineSegment>(&p[i]);
    if (!l) continue;
    // A short line is a chord of at most about 100 degrees with its middle
    // near the circle; small circles come as few, long chords.
    if (Distance(l->from, l->to) > 1.6 * c.radius) return false;
    Point mid{(l->from.x + l->to.x) / 2, (l->from.y + l->to.y) / 2};
    if (std::fabs(Distance(mid, c.centre) - c.radius) > chord) return false;
  }
  double sweep = 0, forward = 0, backward = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    double step = AngleAround(c.centre, points[i]) - AngleAround(c.centre, points[i - 1]);
    step = std::remainder(step, 360.0);
    sweep += step;
    if (step > kBackStep) forward += step;
    if (step < -kBackStep) backward -= step;
  }
  if (forward > 0 && backward > 0) return false;  // turns back on the circle
  if (std::fabs(sweep) > 360 + 10) return false;  // more than once round
  out = {c, sweep};
  return true;
}

// The whole closed path as one circle, when it is one.
bool WholeCircle(Path& path, const CleanupTolerances& t, CleanupCounts& counts) {
  const auto& p = path.segments;
  if (p.size() < 2 || !IsClosed(path)) return false;
  size_t curves = std::count_if(p.begin(), p.end(), IsCurve);
  // Without any arc the chain needs enough corners to be a circle and not a polygon.
  if (curves == 0 && p.size() < 6) return false;
  RunFit fit;
  if (!FitRun(p, 0, p.size(), t, fit) || std::fabs(fit.sweep) < 350) return false;
  Point start{fit.circle.centre.x + fit.circle.radius, fit.circle.centre.y};
  counts.circles += 1;
  counts.arcsMerged += static_cast<int>(p.size());
  path.segments = {ArcSegment{fit.circle.centre, fit.circle.radius, 0, 360, start, start}};
  return true;
}

// An arc that keeps closer to its chord than a merged line may to its
// vertices is a line (a huge radius over a few pixels helps no CAD user).
bool Flat(const RunFit& fit, const CleanupTolerances& t) {
  double half = std::min(std::fabs(fit.sweep), 180.0) / 2 * kDegree;
  return fit.circle.radius * (1 - std::cos(half)) <= t.straight;
}

Point OnCircle(const Circle& c, Point p) {
  double d = Distance(p, c.centre);
  if (!(d > 0)) return p;
  return {c.centre.x + (p.x - c.centre.x) * c.radius / d,
          c.centre.y + (p.y - c.centre.y) * c.radius / d};
}

}  // namespace

bool FitCircle(const std::vector<Point>& points, Circle& out) {
  if (points.size() < 3) return false;
  double mx = 0, my = 0;
  for (Point p : points) mx += p.x, my += p.y;
  mx /= points.size(), my /= points.size();
  // Algebraic fit on centred coordinates: x^2 + y^2 + D x + E y + F = 0.
  double m[3][3] = {}, v[3] = {};
  for (Point p : points) {
    double x = p.x - mx, y = p.y - my, z = x * x + y * y;
    double row[3] = {x, y, 1};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
      v[i] -= row[i] * z;
    }
  }
  double s[3];
  if (!Solve3(m, v, s)) return false;
  double a = -s[0] / 2, b = -s[1] / 2, r2 = a * a + b * b - s[2];
  if (!(r2 > 0)) return false;
  double r = std::sqrt(r2);
  // Geometric refinement (Gauss-Newton on the distances to the circle).
  for (int iteration = 0; iteration < 8; ++iteration) {
    double jtj[3][3] = {}, jtr[3] = {};
    for (Point p : points) {
      double dx = p.x - mx - a, dy = p.y - my - b, d = std::hypot(dx, dy);
      if (!(d > 1e-12)) continue;
      double j[3] = {-dx / d, -dy / d, -1};
      double res = d - r;
      for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) jtj[i][k] += j[i] * j[k];
        jtr[i] -= j[i] * res;
      }
    }
    double step[3];
    if (!Solve3(jtj, jtr, step)) break;
    a += step[0], b += step[1], r += step[2];
    if (std::fabs(step[0]) + std::fabs(step[1]) + std::fabs(step[2]) < 1e-9) break;
  }
  if (!std::isfinite(a) || !std::isfinite(b) || !(r > 0)) return false;
  out = {{a + mx, b + my}, r};
  return true;
}

// An arc round nearly all of its circle whose ends the tracer left a few
// pixels apart (noise at the place where it started) is the circle.
void CloseNearCircle(Path& path, const CleanupTolerances& t, CleanupCounts& counts) {
  if (path.segments.size() != 1) return;
  auto* a = std::get_if<ArcSegment>(&path.segments.front());
  if (!a || IsFullCircle(*a) || ArcSweep(*a) < 330 || Distance(a->from, a->to) > 3 * t.snap) return;
  Point start{a->centre.x + a->radius, a->centre.y};
  *a = ArcSegment{a->centre, a->radius, 0, 360, start, start};
  ++counts.circles;
}

void MergeArcs(Path& path, const CleanupTolerances& t, CleanupCounts& counts) {
  if (!t.arcs || path.segments.empty() || WholeCircle(path, t, counts)) return;
  CloseNearCircle(path, t, counts);
  auto& p = path.segments;
  const bool closed = IsClosed(path);
  if (closed) {
    // Start after the longest line, which no run takes in, so no run is
    // cut by the path's own start.
    size_t longest = p.size();
    double length = -1;
    for (size_t i = 0; i < p.size(); ++i) {
      if (const auto* l = std::get_if<LineSegment>(&p[i]); l && Distance(l->from, l->to) > length) {
        length = Distance(l->from, l->to);
        longest = i;
      }
    }
    if (longest < p.size()) std::rotate(p.begin(), p.begin() + longest + 1, p.end());
  }
  struct Run {
    size_t a, b;
    RunFit fit;
  };
  std::vector<Run> runs;
  size_t floor = 0;
  for (size_t i = 0; i < p.size();) {
    RunFit fit;
    if (!IsCurve(p[i]) || !FitRun(p, i, i + 1, t, fit)) {
      ++i;
      continue;
    }
    size_t a = i, b = i + 1;
    // A line much longer than the circle is wide is no chord of it: the
    // fit need not be tried.
    auto mayJoin = [&](size_t k, const RunFit& f) {
      const auto* l = std::get_if<LineSegment>(&p[k]);
      return !l || Distance(l->from, l->to) <= 2 * f.circle.radius;
    };
    for (bool grew = true; grew;) {
      grew = false;
      RunFit next;
      if (b < p.size() && mayJoin(b, fit) && FitRun(p, a, b + 1, t, next)) {
        ++b, fit = next, grew = true;
      } else if (a > floor && mayJoin(a - 1, fit) && FitRun(p, a - 1, b, t, next)) {
        --a, fit = next, grew = true;
      }
    }
    bool single = b - a == 1;
    if (!single || std::holds_alternative<BezierSegment>(p[a]) || Flat(fit, t)) {
      runs.push_back({a, b, fit});
    }
    floor = b;
    i = b;
  }
  if (runs.empty()) return;
  std::vector<Segment> out;
  size_t next = 0;
  for (const Run& run : runs) {
    out.insert(out.end(), p.begin() + next, p.begin() + run.a);
    if (Flat(run.fit, t)) {
      out.push_back(LineSegment{StartOf(p[run.a]), EndOf(p[run.b - 1])});
      next = run.b;
      continue;
    }
    Point from = OnCircle(run.fit.circle, StartOf(p[run.a]));
    Point to = OnCircle(run.fit.circle, EndOf(p[run.b - 1]));
    if (!out.empty()) SetEnd(out.back(), from);
    out.push_back(ArcThrough(run.fit.circle.centre, run.fit.circle.radius, from, to,
                             run.fit.sweep > 0, std::fabs(run.fit.sweep) > 359));
    if (run.b < p.size()) SetStart(p[run.b], to);
    counts.arcsMerged += static_cast<int>(run.b - run.a);
    next = run.b;
  }
  out.insert(out.end(), p.begin() + next, p.end());
  if (closed) {
    // The path closes on itself: the end that was not fitted follows the other.
    if (runs.front().a == 0) {
      SetEnd(out.back(), StartOf(out.front()));
    } else {
      SetStart(out.front(), EndOf(out.back()));
    }
  }
  p = std::move(out);
  CloseNearCircle(path, t, counts);
}

}  // namespace pixtra::convert::cad
