#pragma once
// How well a traced CAD drawing gives back the primitives it was drawn
// from: circles and arcs found as one entity, output lines per drawn line,
// the gaps left at junctions and the Hausdorff distance between drawn and
// traced geometry. For the quality test and the comparison in bench/; the
// user links pixtra::convert and pixtra::sample.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/sample_drawings.h"
#include "convert/drawing.h"

namespace pixtra::testsupport {

struct CadQuality {
  int circles = 0, circlesFound = 0;  // drawn; found as one circle, centre and radius within 1 px
  int arcs = 0, arcsFound = 0;        // drawn; found as one arc covering 90 % of it
  int lines = 0, linesFound = 0;      // drawn; with at least one output line along them
  int linePieces = 0;                 // output lines along drawn lines
  int junctions = 0;
  double worstGap = 0;                                     // px, the largest gap at a junction
  double hausdorff = 0;                                    // px, both ways
  convert::Point worstDrawn{-1, -1}, worstTraced{-1, -1};  // where it is reached
  std::vector<std::string> misses;                         // what was not found, for looking
  std::vector<std::string> split;                          // drawn lines found in several pieces
  int outLines = 0, outArcs = 0, outCircles = 0, outBeziers = 0;

  double CircleShare() const { return circles ? double(circlesFound) / circles : 1; }
  double ArcShare() const { return arcs ? double(arcsFound) / arcs : 1; }
  double LinesPerLine() const { return linesFound ? double(linePieces) / linesFound : 0; }
};

inline std::ostream& operator<<(std::ostream& os, const CadQuality& q) {
  return os << "circles " << q.circlesFound << "/" << q.circles << ", arcs " << q.arcsFound << "/"
            << q.arcs << ", lines per line " << q.LinesPerLine() << " (" << q.linesFound << "/"
            << q.lines << " found), worst junction gap " << q.worstGap << " px, Hausdorff "
            << q.hausdorff << " px; out " << q.outLines << " lines " << q.outArcs << " arcs "
            << q.outCircles << " circles " << q.outBeziers << " Beziers";
}

namespace cad_quality_detail {

using convert::Point;
constexpr double kDegree = std::numbers::pi / 180;

inline double Dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

inline double SegmentDistance(Point p, Point a, Point b) {
  double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / len2, 0.0, 1.0) : 0;
  return Dist(p, {a.x + t * vx, a.y + t * vy});
}

// Whether `deg` lies on the counterclockwise span from `start` over `sweep`.
inline bool OnSpan(double deg, double start, double sweep) {
  if (sweep >= 360 - 1e-9) return true;
  double rel = std::fmod(deg - start + 720, 360.0);
  return rel <= sweep + 1e-9;
}

inline double AngleAround(Point c, Point p) { return std::atan2(c.y - p.y, p.x - c.x) / kDegree; }

// Points along a segment (its start included), at most `step` apart.
template <class F>
void Walk(const convert::Segment& s, double step, F&& f) {
  Point last = convert::StartOf(s);
  f(last);
  convert::FlattenSegment(s, 0.05, [&](Point q) {
    int n = std::max(1, static_cast<int>(std::ceil(Dist(last, q) / step)));
    for (int i = 1; i <= n; ++i) {
      f({last.x + (q.x - last.x) * i / n, last.y + (q.y - last.y) * i / n});
    }
    last = q;
  });
}

inline double Distance(const convert::Segment& s, Point p) {
  if (const auto* l = std::get_if<convert::LineSegment>(&s))
    return SegmentDistance(p, l->from, l->to);
  if (const auto* a = std::get_if<convert::ArcSegment>(&s)) {
    if (OnSpan(AngleAround(a->centre, p), a->angle1, convert::ArcSweep(*a))) {
      return std::fabs(Dist(p, a->centre) - a->radius);
    }
    return std::min(Dist(p, convert::ArcPoint(*a, a->angle1)),
                    Dist(p, convert::ArcPoint(*a, a->angle2)));
  }
  double best = 1e300;
  Walk(s, 0.25, [&](Point q) { best = std::min(best, Dist(p, q)); });
  return best;
}

// Points in a hash grid, for the distance to the nearest of them.
class Cloud {
 public:
  void Add(Point p) { cells_[Key(Cell(p.x), Cell(p.y))].push_back(p); }
  // The distance to the nearest point, at most `limit`.
  double Nearest(Point p, double limit) const {
    double best = limit;
    int reach = static_cast<int>(std::ceil(limit / kCell));
    for (int r = 0; r <= reach; ++r) {
      if ((r - 1) * kCell > best) break;
      for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          auto it = cells_.find(Key(Cell(p.x) + dx, Cell(p.y) + dy));
          if (it == cells_.end()) continue;
          for (Point q : it->second) best = std::min(best, Dist(p, q));
        }
      }
    }
    return best;
  }

 private:
  static constexpr double kCell = 8;
  static int64_t Cell(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }
  static uint64_t Key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(y & 0xFFFFFFFF);
  }
  std::unordered_map<uint64_t, std::vector<Point>> cells_;
};

inline Point P(sample::Point p) { return {p.x, p.y}; }

}  // namespace cad_quality_detail

// Measures `out` (in the pixels of the drawing) against what was drawn.
inline CadQuality MeasureCad(const convert::Drawing& out, const sample::DrawnPrimitives& drawn) {
  using namespace cad_quality_detail;
  using convert::ArcSegment;
  using convert::LineSegment;
  CadQuality q;
  std::vector<const ArcSegment*> outArcs;
  std::vector<const LineSegment*> outLines;
  for (const convert::Segment& s : out.segments) {
    if (const auto* l = std::get_if<LineSegment>(&s)) {
      ++q.outLines;
      outLines.push_back(l);
    } else if (const auto* a = std::get_if<ArcSegment>(&s)) {
      ++(convert::IsFullCircle(*a) ? q.outCircles : q.outArcs);
      outArcs.push_back(a);
    } else {
      ++q.outBeziers;
    }
  }

  for (const sample::DrawnArc& d : drawn.arcs) {
    const Point c = P(d.centre);
    bool found = false;
    for (const ArcSegment* a : outArcs) {
      if (Dist(a->centre, c) > 1 || std::fabs(a->radius - d.radius) > 1) continue;
      if (d.IsCircle()) {
        found = found || convert::IsFullCircle(*a);
        continue;
      }
      // Share of the drawn span (whichever way it was drawn) the arc covers.
      double start = d.sweepDeg >= 0 ? d.startDeg : d.startDeg + d.sweepDeg;
      int steps = static_cast<int>(std::fabs(d.sweepDeg)), covered = 0;
      for (int i = 0; i <= steps; ++i) {
        covered += OnSpan(start + i, a->angle1, convert::ArcSweep(*a)) ? 1 : 0;
      }
      found = found || covered >= 0.9 * (steps + 1);
    }
    if (!found) {
      std::ostringstream note;
      note << (d.IsCircle() ? "circle " : "arc ") << c.x << "," << c.y << " r" << d.radius;
      q.misses.push_back(note.str());
    }
    if (d.IsCircle()) {
      ++q.circles;
      q.circlesFound += found ? 1 : 0;
    } else {
      ++q.arcs;
      q.arcsFound += found ? 1 : 0;
    }
  }

  // Each output line along a drawn line counts for the nearest such line:
  // its ends within 1.5 px of the drawn line, and no further than 6 px
  // beyond its ends (where a line runs into a tangent arc is a matter of
  // pixels).
  std::vector<int> pieces(drawn.lines.size(), 0);
  auto along = [](Point p, Point a, Point b, double& off) {
    double len = Dist(a, b);
    double u = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / len;
    off = std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
    return u >= -6 && u <= len + 6;
  };
  for (const LineSegment* l : outLines) {
    if (Dist(l->from, l->to) < 1) continue;
    double best = 1.5;
    int which = -1;
    for (size_t i = 0; i < drawn.lines.size(); ++i) {
      Point a = P(drawn.lines[i].a), b = P(drawn.lines[i].b);
      double off1 = 0, off2 = 0;
      if (!along(l->from, a, b, off1) || !along(l->to, a, b, off2)) continue;
      if (std::max(off1, off2) <= best) best = std::max(off1, off2), which = static_cast<int>(i);
    }
    if (which >= 0) ++pieces[which];
  }
  q.lines = static_cast<int>(drawn.lines.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    q.linesFound += pieces[i] > 0 ? 1 : 0;
    q.linePieces += pieces[i];
    if (pieces[i] != 1) {
      std::ostringstream note;
      note << "line " << drawn.lines[i].a.x << "," << drawn.lines[i].a.y << " "
           << drawn.lines[i].b.x << "," << drawn.lines[i].b.y;
      if (pieces[i] > 1) note << " in " << pieces[i] << " pieces";
      (pieces[i] ? q.split : q.misses).push_back(note.str());
    }
  }

  // At a junction every output end near it must lie on other output geometry.
  for (sample::Point jp : drawn.junctions) {
    const Point j = P(jp);
    ++q.junctions;
    double nearest = 1e300, gap = 0;
    for (size_t i = 0; i < out.segments.size(); ++i) {
      const convert::Segment& s = out.segments[i];
      nearest = std::min(nearest, Distance(s, j));
      for (Point e : {convert::StartOf(s), convert::EndOf(s)}) {
        if (const auto* a = std::get_if<ArcSegment>(&s); a && convert::IsFullCircle(*a)) continue;
        if (Dist(e, j) > 4) continue;
        double d = 1e300;
        for (size_t k = 0; k < out.segments.size(); ++k) {
          if (k != i) d = std::min(d, Distance(out.segments[k], e));
        }
        gap = std::max(gap, d);
      }
    }
    gap = std::max(gap, nearest > 2 ? nearest : 0.0);
    if (gap > 0.5) {
      std::ostringstream note;
      note << "junction " << j.x << "," << j.y << " gap " << gap;
      q.misses.push_back(note.str());
    }
    q.worstGap = std::max(q.worstGap, gap);
  }

  // Hausdorff distance over points half a pixel apart, capped at 100 px.
  Cloud traced, drawnCloud;
  for (const convert::Segment& s : out.segments) Walk(s, 0.5, [&](Point p) { traced.Add(p); });
  std::vector<convert::Segment> drawnSegments;
  for (const sample::DrawnLine& l : drawn.lines)
    drawnSegments.push_back(LineSegment{P(l.a), P(l.b)});
  for (const sample::DrawnArc& a : drawn.arcs) {
    double first = a.sweepDeg >= 0 ? a.startDeg : a.startDeg + a.sweepDeg;
    double last = first + std::min(std::fabs(a.sweepDeg), 360.0);
    ArcSegment arc{P(a.centre), a.radius, first, last, {}, {}};
    arc.from = convert::ArcPoint(arc, first);
    arc.to = convert::ArcPoint(arc, last);
    drawnSegments.push_back(arc);
  }
  for (const convert::Segment& s : drawnSegments) Walk(s, 0.5, [&](Point p) { drawnCloud.Add(p); });
  for (const convert::Segment& s : drawnSegments) {
    Walk(s, 0.5, [&](Point p) {
      double d = traced.Nearest(p, 100);
      if (d > q.hausdorff) q.worstDrawn = p;
      q.hausdorff = std::max(q.hausdorff, d);
    });
  }
  for (const convert::Segment& s : out.segments) {
    Walk(s, 0.5, [&](Point p) {
      double d = drawnCloud.Nearest(p, 100);
      if (d > q.hausdorff) q.worstTraced = p;
      q.hausdorff = std::max(q.hausdorff, d);
    });
  }
  return q;
}

}  // namespace pixtra::testsupport
