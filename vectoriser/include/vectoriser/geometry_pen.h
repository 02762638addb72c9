#pragma once
// The pen the tracing modes draw with: moves and strokes from the current
// point, each stroke handed to the run's GeometrySink as one record.

#include "vectoriser/geometry_sink.h"

namespace pixtra::vectoriser {

class GeometryPen {
 public:
  explicit GeometryPen(GeometrySink& sink) : sink_(sink) {}

  // Sets the current point; hands on nothing.
  void MoveTo(double x, double y) { current_ = {x, y}; }
  void MoveTo(FitPoint p) { current_ = p; }
  // Line from the current point to (x, y), which becomes current.
  void LineTo(double x, double y) { LineTo(FitPoint{x, y}); }
  void LineTo(FitPoint p);
  // Arc record; its end becomes current.
  void ArcTo(const RealArc& arc);
  // Arc record with the fields of a VAF arc.
  void ArcTo(const VafArc& arc) { ArcTo(ArcOnGrid(arc)); }
  // Bezier record start -> end with the two control points; end becomes current.
  void BezierTo(FitPoint start, FitPoint end, FitPoint control1, FitPoint control2);
  void BezierTo(VafPoint start, VafPoint end, VafPoint control1, VafPoint control2);
  // Object brackets of one traced path.
  void BeginObject() { sink_.BeginObject(); }
  void EndObject() { sink_.EndObject(); }

  FitPoint current() const { return current_; }
  GeometrySink& sink() { return sink_; }

 private:
  GeometrySink& sink_;
  FitPoint current_;
};

}  // namespace pixtra::vectoriser
