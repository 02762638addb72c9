#pragma once
// Where a run's fitted geometry goes. The engine hands every line, arc and
// Bezier curve it fits to a GeometrySink in real pixel coordinates of the
// traced image (x right, y down, the centre of pixel (0, 0) at (0, 0)).
//
// A sink on the VAF grid (subPixel() false) gets the values the VAF file
// holds, already rounded and truncated where that file's writer rounds them,
// so writing them as 16-bit values loses nothing. A sub-pixel sink gets the
// fitted values as they are, and in outline mode the outlines lie on the
// ink's edge instead of on the centres of the boundary pixels.
//
// Calling order for one run: StartDrawing, any records, FinishDrawing.

#include <cstdint>
#include <ostream>

#include "vectoriser/vaf_records.h"

namespace pixtra::vectoriser {

// A point in pixel coordinates (x right, y down).
struct FitPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const FitPoint&, const FitPoint&) = default;
};
std::ostream& operator<<(std::ostream& os, const FitPoint& p);

// A cubic Bezier curve with the control polygon start, control1, control2, end.
struct RealBezier {
  FitPoint start, control1, control2, end;
  friend bool operator==(const RealBezier&, const RealBezier&) = default;
};
std::ostream& operator<<(std::ostream& os, const RealBezier& b);

// A circular arc running counterclockwise as seen from angle1 to angle2
// (degrees from +x, 0 .. 360 for a full circle); start and end are the first
// and last traced points on it, which may lie up to 1.3 pixels off its circle.
struct RealArc {
  FitPoint start, end, centre;
  double radius = 0;
  double angle1 = 0;
  double angle2 = 360;
  friend bool operator==(const RealArc&, const RealArc&) = default;
};
std::ostream& operator<<(std::ostream& os, const RealArc& a);

// What the run tells a sink before the first record.
struct DrawingFrame {
  int width = 0;  // image size in pixels
  int height = 0;
  int32_t xPixelsPerMetre = 0;  // as the input bitmap gives them; 0 when unknown
  int32_t yPixelsPerMetre = 0;
  bool outlines = false;  // outline mode: every object is a closed boundary of ink
};

// What a run wrote; the shell shows these after the run.
struct RunCounters {
  int32_t lineCount = 0;
  int32_t arcCount = 0;
  int32_t objectCount = 0;
  int32_t bezierCount = 0;
  friend bool operator==(const RunCounters&, const RunCounters&) = default;
};
std::ostream& operator<<(std::ostream& os, const RunCounters& c);

class GeometrySink {
 public:
  virtual ~GeometrySink() = default;

  // False: values on the VAF grid; true: the fitted real values.
  virtual bool subPixel() const = 0;
  // Outline mode on a sub-pixel sink: outlines on the ink's edge (true) or
  // through the centres of the boundary pixels, as on the grid (false).
  virtual bool outlinesOnInkEdge() const { return subPixel(); }

  virtual void StartDrawing(const DrawingFrame& frame) = 0;
  virtual void Line(FitPoint from, FitPoint to) = 0;
  virtual void Arc(const RealArc& arc) = 0;
  virtual void Bezier(const RealBezier& bezier) = 0;
  // Brackets of one traced path.
  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void FinishDrawing() = 0;

  // Records taken so far, counted as the VAF writer counts them.
  virtual const RunCounters& counters() const = 0;
  // A record was lost (the disk is full): the run stops scanning.
  virtual bool failed() const = 0;
};

// The arc record's fields as a sink gets them: angles from tenths to degrees.
RealArc ArcOnGrid(const VafArc& arc);

}  // namespace pixtra::vectoriser
