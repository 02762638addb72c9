#pragma once
// The converter's drawing: what every reader produces and every writer
// consumes. Coordinates are pixels of the traced image (x to the right,
// y downwards, real numbers so foreign sources lose nothing); angles are
// degrees, 0 along +x, growing counterclockwise as seen (towards row 0).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <variant>
#include <vector>

namespace pixtra::convert {

// 300 dpi in pixels per metre, the resolution of a file that names none.
inline constexpr int32_t kDefaultPixelsPerMetre = 11811;

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct LineSegment {
  Point from, to;
  friend bool operator==(const LineSegment&, const LineSegment&) = default;
};

// A circular arc running counterclockwise from angle1 to angle2 (a sweep of
// angle2 - angle1, taken into (0, 360]); from and to are its end points in
// the order the path visits them, so a path may run the arc either way.
// A full circle is an arc of sweep 360 (angle1 0, angle2 360, from == to):
// VAF files hold it as angles 0 and 3600 tenths, DXF as a CIRCLE.
struct ArcSegment {
  Point centre;
  double radius = 0;
  double angle1 = 0;
  double angle2 = 360;
  Point from, to;
  friend bool operator==(const ArcSegment&, const ArcSegment&) = default;
};

struct BezierSegment {
  Point from, control1, control2, to;
  friend bool operator==(const BezierSegment&, const BezierSegment&) = default;
};

using Segment = std::variant<LineSegment, ArcSegment, BezierSegment>;

// Segments [first, last) form one object (a traced path). A filled object
// is a closed boundary of ink (an outline or a hole's outline): the writers
// that can fill draw all filled objects as one area, even-odd, unless their
// settings ask for strokes.
struct ObjectRange {
  size_t first = 0;
  size_t last = 0;
  bool filled = false;
  friend bool operator==(const ObjectRange&, const ObjectRange&) = default;
};

struct Drawing {
  int width = 0;  // image size in pixels
  int height = 0;
  int32_t ppmX = kDefaultPixelsPerMetre;  // pixels per metre, always > 0
  int32_t ppmY = kDefaultPixelsPerMetre;
  std::vector<Segment> segments;
  std::vector<ObjectRange> objects;  // ascending, not overlapping
  friend bool operator==(const Drawing&, const Drawing&) = default;
};

struct Box {
  double minX = 0, minY = 0, maxX = -1, maxY = -1;  // empty while maxX < minX
  bool empty() const { return maxX < minX; }
  void Add(Point p);
  void Add(const Box& b);
};

// Start and end point of a segment in path order.
Point StartOf(const Segment& s);
Point EndOf(const Segment& s);

// Sweep of an arc in degrees, in (0, 360].
double ArcSweep(const ArcSegment& a);
// True for a full circle.
inline bool IsFullCircle(const ArcSegment& a) { return ArcSweep(a) >= 360 - 1e-9; }
// The point of the arc's circle at `degrees`.
Point ArcPoint(const ArcSegment& a, double degrees);
// The angle in degrees at which `p` is seen from the arc's centre.
double ArcAngleOf(const ArcSegment& a, Point p);
// True when the path runs the arc from angle2 back to angle1.
bool ArcReversed(const ArcSegment& a);

// Box of everything the segments may touch: line ends, the swept part of
// arcs, Bezier control polygons.
Box ExtentOf(const Drawing& d);

// Calls `point` for points along the segment after its start, at most `tolerance`
// pixels from the true curve (lines give just their end).
template <class F>
void FlattenSegment(const Segment& s, double tolerance, F&& point);

int FlattenSteps(const ArcSegment& a, double tolerance);
int FlattenSteps(const BezierSegment& b, double tolerance);
Point BezierPoint(const BezierSegment& b, double t);

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Segment& s);
std::ostream& operator<<(std::ostream& os, const Drawing& d);

template <class F>
void FlattenSegment(const Segment& s, double tolerance, F&& point) {
  if (const auto* l = std::get_if<LineSegment>(&s)) {
    point(l->to);
  } else if (const auto* a = std::get_if<ArcSegment>(&s)) {
    int n = FlattenSteps(*a, tolerance);
    double sweep = ArcSweep(*a);
    bool back = ArcReversed(*a);
    double start = back ? a->angle2 : a->angle1;
    // A full circle runs round from wherever its path meets it.
    if (IsFullCircle(*a)) start = ArcAngleOf(*a, a->from);
    for (int i = 1; i < n; ++i) {
      double t = sweep * i / n;
      point(ArcPoint(*a, back ? start - t : start + t));
    }
    point(a->to);
  } else {
    const auto& b = std::get<BezierSegment>(s);
    int n = FlattenSteps(b, tolerance);
    for (int i = 1; i < n; ++i) point(BezierPoint(b, double(i) / n));
    point(b.to);
  }
}

}  // namespace pixtra::convert
