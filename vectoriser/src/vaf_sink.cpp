/*
 * Turns real-valued lines, arcs and Bézier curves into whole 16-bit records and passes them to the
 * VAF writer. StartDrawing has to come before the shapes: it clears the writer's totals and writes
 * the records that stand ahead of them.
 */
#include "vectoriser/vaf_sink.h"

#include <algorithm>
#include <cmath>

namespace pixtra::vectoriser {

namespace {

// On the grid every value is whole already; rounding only guards the cast.
int16_t Whole(double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); }
VafPoint Whole(FitPoint p) { return {Whole(p.x), Whole(p.y)}; }

}  // namespace

void VafSink::StartDrawing(const DrawingFrame& frame) {
  writer_.ResetTotals();
  writer_.WriteHeader(frame.width, frame.height, frame.xPixelsPerMetre, frame.yPixelsPerMetre);
  for (uint8_t key : kVafCountKeys) writer_.WriteCountRecord(key);
}

void VafSink::Line(FitPoint from, FitPoint to) {
  const VafPoint a = Whole(from), b = Whole(to);
  writer_.WriteLine(a.x, a.y, b.x, b.y);
}

void VafSink::Arc(const RealArc& arc) {
  VafArc record;
  record.start = Whole(arc.start);
  record.end = Whole(arc.end);
  record.centre = Whole(arc.centre);
  record.radiusX = record.radiusY = Whole(arc.radius);
  // Angles are stored in tenths, so 89.9 becomes 899. Scaling before rounding keeps that one
  // decimal.
  record.angle1 = Whole(arc.angle1 * 10);
  record.angle2 = Whole(arc.angle2 * 10);
  writer_.WriteArc(record);
}

void VafSink::Bezier(const RealBezier& b) {
  writer_.WriteBezier({Whole(b.start), Whole(b.end), Whole(b.control1), Whole(b.control2)});
}

}  // namespace pixtra::vectoriser
