/*
 * Passes lines, arcs and Béziers on to a sink and remembers where the last one ended, which is
 * where the next line starts.
 */
#include "vectoriser/geometry_pen.h"

namespace pixtra::vectoriser {

namespace {
FitPoint Real(VafPoint p) { return {double(p.x), double(p.y)}; }
}  // namespace

void GeometryPen::LineTo(FitPoint p) {
  sink_.Line(current_, p);
  current_ = p;
}

void GeometryPen::ArcTo(const RealArc& arc) {
  sink_.Arc(arc);
  current_ = arc.end;
}

void GeometryPen::BezierTo(FitPoint start, FitPoint end, FitPoint control1, FitPoint control2) {
  // The ends arrive first, but the sink takes the points in curve order.
  sink_.Bezier({start, control1, control2, end});
  current_ = end;
}

void GeometryPen::BezierTo(VafPoint start, VafPoint end, VafPoint control1, VafPoint control2) {
  BezierTo(Real(start), Real(end), Real(control1), Real(control2));
}

}  // namespace pixtra::vectoriser
