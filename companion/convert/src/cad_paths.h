#pragma once
// The pieces the CAD clean-up stages share: a drawing as paths of segments,
// moving a segment's ends, and the small geometry of points and circles.

#include <cmath>
#include <vector>

#include "convert/cad_cleanup.h"
#include "convert/drawing.h"

namespace pixtra::convert::cad {

struct Path {
  std::vector<Segment> segments;  // each starts where the one before ends
};

// Plain sqrt: drawing coordinates are far from where hypot's care pays.
inline double Distance(Point a, Point b) {
  double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Degrees counterclockwise as seen (y grows downwards) of p around c.
double AngleAround(Point c, Point p);

bool IsClosed(const Path& p);

// Moves the start (end) of `s` to `p`: a line's end, a Bezier's end with its
// control point, an arc's end with the angle at its centre.
void SetStart(Segment& s, Point p);
void SetEnd(Segment& s, Point p);
Segment Reversed(const Segment& s);
void Reverse(Path& p);

// An arc of circle (c, r) from `from` to `to` (points on the circle), the
// way round given by `ccw`; a sweep of 360 when they meet and `full`.
ArcSegment ArcThrough(Point c, double r, Point from, Point to, bool ccw, bool full);

struct Circle {
  Point centre;
  double radius = 0;
};

// Least-squares circle through the points (algebraic start, then geometric
// refinement); false when they do not define one.
bool FitCircle(const std::vector<Point>& points, Circle& out);

// Stage: circles and arcs out of chains of arcs, Beziers and short lines.
void MergeArcs(Path& path, const CleanupTolerances& t, CleanupCounts& counts);

}  // namespace pixtra::convert::cad
