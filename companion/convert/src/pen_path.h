#pragma once
// Turns a drawing into pen strokes for the formats that draw with a moving
// pen (HPGL, Gerber, cairo paths, metafiles): MoveTo where a segment does
// not start at the pen, a short connecting line where it starts within
// kJoinGap pixels (a traced arc's end points lie up to a pixel off its
// circle), then the segment itself from its geometric start.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/drawing.h"
#include "convert/settings.h"

namespace pixtra::convert {

inline constexpr double kJoinGap = 1.5;

// An arc as a pen runs it: from `start` around `centre` by `sweep` degrees
// (negative runs clockwise as seen) to `end`.
struct PenArc {
  Point centre;
  double radius = 0;
  double startAngle = 0;
  double sweep = 0;
  Point start, end;
};

inline PenArc ToPenArc(const ArcSegment& a) {
  double sweep = ArcSweep(a);
  bool back = ArcReversed(a);
  PenArc p{a.centre, a.radius, back ? a.angle2 : a.angle1, back ? -sweep : sweep, {}, {}};
  p.start = ArcPoint(a, p.startAngle);
  p.end = sweep >= 360 - 1e-9 ? p.start : ArcPoint(a, p.startAngle + p.sweep);
  return p;
}

inline Point GeometricStart(const Segment& s) {
  if (const auto* a = std::get_if<ArcSegment>(&s)) return ToPenArc(*a).start;
  return StartOf(s);
}

inline Point GeometricEnd(const Segment& s) {
  if (const auto* a = std::get_if<ArcSegment>(&s)) return ToPenArc(*a).end;
  return EndOf(s);
}

// Gathers consecutive line pieces into polylines of at most `maxPoints`
// vertices for the metafile pens; Derived writes and clears the gathered
// points in its own Flush(), which must be public.
template <class Derived, size_t maxPoints>
class PolylinePen {
 public:
  void MoveTo(Point p) {
    self().Flush();
    pen_ = p;
  }
  void LineTo(Point p) {
    if (points_.empty()) points_.push_back(pen_);
    points_.push_back(p);
    pen_ = p;
    if (points_.size() == maxPoints) {
      self().Flush();
      points_.push_back(p);
    }
  }

 protected:
  Derived& self() { return static_cast<Derived&>(*this); }
  Point pen_;
  std::vector<Point> points_;
};

// Draws segment `s` with the pen at `pen` (valid when `havePen`): a move
// where it starts away from the pen, a short line where it starts within
// kJoinGap, then the segment; the pen ends at the segment's end.
template <class Sink>
void PenSegment(const Segment& s, Sink& sink, Point& pen, bool havePen) {
  Point start = GeometricStart(s);
  double gap = std::hypot(start.x - pen.x, start.y - pen.y);
  if (!havePen || !(gap <= kJoinGap)) {
    sink.MoveTo(start);
  } else if (gap > 1e-9) {
    sink.LineTo(start);
  }
  if (const auto* l = std::get_if<LineSegment>(&s)) {
    sink.LineTo(l->to);
    pen = l->to;
  } else if (const auto* a = std::get_if<ArcSegment>(&s)) {
    PenArc p = ToPenArc(*a);
    sink.Arc(p);
    pen = p.end;
  } else {
    const auto& b = std::get<BezierSegment>(s);
    sink.Curve(b);
    pen = b.to;
  }
}

// Whether segment i lies in a filled object that is to be filled: all false
// when `fill` is off.
inline std::vector<bool> FilledSegments(const Drawing& d, bool fill) {
  std::vector<bool> filled(d.segments.size(), false);
  if (!fill) return filled;
  for (const ObjectRange& o : d.objects) {
    if (!o.filled) continue;
    for (size_t i = o.first; i < o.last && i < filled.size(); ++i) filled[i] = true;
  }
  return filled;
}

// Sink needs MoveTo(Point), LineTo(Point), Arc(const PenArc&),
// Curve(const BezierSegment&) (starting at the pen) and returns early once
// `sink.failed()` says so. Segments marked in `skip` (if given) are left out.
template <class Sink>
void WalkPen(const Drawing& d, Sink& sink, const std::vector<bool>* skip = nullptr) {
  bool havePen = false;
  Point pen;
  for (size_t i = 0; i < d.segments.size(); ++i) {
    if (((i + 1) & 0xFFF) == 0 && sink.failed()) return;
    if (skip && (*skip)[i]) {
      havePen = false;
      continue;
    }
    PenSegment(d.segments[i], sink, pen, havePen);
    havePen = true;
  }
}

// The filled objects, each one closed subpath (sink.Close() at its end), for
// one even-odd fill of all of them: holes are outlines of their own, and
// even-odd leaves them open whichever way they run.
template <class Sink>
void WalkFilled(const Drawing& d, Sink& sink) {
  size_t n = 0;
  for (const ObjectRange& o : d.objects) {
    if (!o.filled || o.first >= o.last || o.last > d.segments.size()) continue;
    Point pen;
    for (size_t i = o.first; i < o.last; ++i) {
      if ((++n & 0xFFF) == 0 && sink.failed()) return;
      PenSegment(d.segments[i], sink, pen, i != o.first);
    }
    sink.Close();
  }
}

// Output units per pixel along x and y: the real size from the drawing's
// resolution times the settings' scale, in units of `unitsPerMm`.
struct UnitScale {
  double x = 1, y = 1;
};

inline UnitScale ScaleFor(const Drawing& d, const ConvertSettings& s, double unitsPerMm) {
  return {1000.0 / d.ppmX * s.scale * unitsPerMm, 1000.0 / d.ppmY * s.scale * unitsPerMm};
}

// Largest deviation of a flattened curve, in pixels of the drawing.
inline double FlatnessPixels(const Drawing& d, const ConvertSettings& s) {
  double mmPerPixel = 1000.0 / std::max(d.ppmX, d.ppmY) * s.scale;
  return std::max(s.flatness / mmPerPixel, 0.01);
}

}  // namespace pixtra::convert

namespace pixtra::convert {

// A frame of 16-bit device units for the metafiles: x = px * kx,
// y = (flip ? height - py : py) * ky, with kx, ky (at most 1 per pixel and
// square in real size) chosen so the image and every point of the drawing fit.
struct Frame16 {
  double kx = 1, ky = 1;
  double height = 0;
  bool flip = false;
  int16_t X(double px) const { return Clamp(std::lround(px * kx)); }
  int16_t Y(double py) const { return Clamp(std::lround((flip ? height - py : py) * ky)); }
  static int16_t Clamp(long v) { return static_cast<int16_t>(std::clamp(v, -32767L, 32767L)); }
};

inline Frame16 MakeFrame16(const Drawing& d, bool flip) {
  Box all = ExtentOf(d);
  all.Add(Point{0, 0});
  all.Add(Point{double(d.width), double(d.height)});
  double aspect = double(d.ppmX) / d.ppmY;  // device units are square
  double m = std::max({std::fabs(all.minX), std::fabs(all.maxX), std::fabs(all.minY) * aspect,
                       std::fabs(all.maxY) * aspect, std::fabs(d.height - all.minY) * aspect,
                       std::fabs(d.height - all.maxY) * aspect, 1.0});
  double k = std::min(1.0, 32000 / m);
  return {k, k * aspect, double(d.height), flip};
}

}  // namespace pixtra::convert
