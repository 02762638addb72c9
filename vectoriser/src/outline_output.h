#pragma once
// Fit and output of one outline piece: smoothing, the Bezier fit and the
// segments through the run's pen.

#include <span>

#include "vectoriser/bezier_fit.h"
#include "vectoriser/pixel_geometry.h"
#include "vectoriser/trace_run.h"

namespace pixtra::vectoriser {

// Smoothing weights of the five passes, in order.
inline constexpr double kOutlineSmoothingWeights[] = {0.15, 0.13, 0.11, 0.09, 0.07};
// A control point this close to its segment's chord makes the segment a line.
inline constexpr double kOutlineStraightControl = 0.01;

// The fitter's working storage for one run, set up once: a piece is never
// longer than the tracer's limit, so it fits the point buffer.
struct OutlineFitWork {
  explicit OutlineFitWork(TraceRun& run);
  OutlinePointBuffer buffer;
  BezierSegmentTable table;
  RealSegmentTable precise;
  BezierFitOptions options;
  double smoothing = 1;  // share of the smoothing weights in the sub-pixel fit
};

// Smooths a piece of contour points (its ends stay put), fits it with the
// tolerance opt_beziergenauigkeit and writes the segments: a curve where a
// control point lies off the chord, else a line to the segment's end.
void FitAndOutputOutlinePiece(TraceRun& run, OutlineFitWork& work,
                              std::span<const PixelPoint> points);
// The same for the points in work.buffer on a sub-pixel sink: no rounding.
void FitAndOutputPrecisePiece(TraceRun& run, OutlineFitWork& work);
// Its two halves: smooths work.buffer and fits it into work.precise; writes
// one fitted segment, as a line when its control points lie on its chord.
void FitPrecisePiece(OutlineFitWork& work);
void WriteOutlineSegment(TraceRun& run, const RealBezier& s);

}  // namespace pixtra::vectoriser
