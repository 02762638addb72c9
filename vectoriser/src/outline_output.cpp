/*
 * Takes contour points through work.buffer, where they are smoothed in place, then through the
 * Bezier fit, and hands the segments to the run's pen in order. A sub-pixel sink goes by way of
 * work.precise, any other by way of work.table. This storage is reused, so one piece must be
 * written before the next is fitted.
 */
#include "outline_output.h"

namespace pixtra::vectoriser {

OutlineFitWork::OutlineFitWork(TraceRun& run) {
  options.tolerance = run.options.opt_beziergenauigkeit;
  options.lineCondition = run.options.opt_linienbedingung;
  options.packSegments = run.shell.packSegments;
  // The callback holds a reference, so the run must outlive this object.
  options.pumpMessages = [&run] { run.PumpPendingMessages(); };
}

void FitPrecisePiece(OutlineFitWork& work) {
  // With a smoothing share of 0.34 the first pass weighs 0.15 * 0.34 = 0.051.
  for (double w : kOutlineSmoothingWeights) SmoothPointBuffer(work.buffer, w * work.smoothing);
  FitBezierPathPrecise(work.buffer, work.options, work.precise);
}

void WriteOutlineSegment(TraceRun& run, const RealBezier& s) {
  // One control point off the chord is enough for a curve. A line passes only its end, so the pen
  // must already be at s.start.
  if (RealLineDistance(s.control1, s.start, s.end) >= kOutlineStraightControl ||
      RealLineDistance(s.control2, s.start, s.end) >= kOutlineStraightControl) {
    run.pen.BezierTo(s.start, s.end, s.control1, s.control2);
  } else {
    run.pen.LineTo(s.end);
  }
}

void FitAndOutputPrecisePiece(TraceRun& run, OutlineFitWork& work) {
  FitPrecisePiece(work);
  for (int i = 0; i < work.precise.count; ++i) WriteOutlineSegment(run, work.precise.segments[i]);
}

void FitAndOutputOutlinePiece(TraceRun& run, OutlineFitWork& work,
                              std::span<const PixelPoint> points) {
  OutlinePointBuffer& buffer = work.buffer;
  buffer.Clear();
  for (const PixelPoint& p : points) buffer.Append(p.x, p.y);
  if (run.sink.subPixel()) {
    FitAndOutputPrecisePiece(run, work);
    return;
  }
  for (double w : kOutlineSmoothingWeights) SmoothPointBuffer(buffer, w);
  FitBezierPath(buffer, work.options, work.table);

  for (int i = 0; i < work.table.count; ++i) {
    const BezierSegment& s = work.table.segments[i];
    if (PixelGeometry::LineDistance(s.control1, s.start, s.end) >= kOutlineStraightControl ||
        PixelGeometry::LineDistance(s.control2, s.start, s.end) >= kOutlineStraightControl) {
      run.pen.BezierTo(VafPoint{s.start.x, s.start.y}, VafPoint{s.end.x, s.end.y},
                       VafPoint{s.control1.x, s.control1.y}, VafPoint{s.control2.x, s.control2.y});
    } else {
      run.pen.LineTo(s.end.x, s.end.y);
    }
  }
}

}  // namespace pixtra::vectoriser
