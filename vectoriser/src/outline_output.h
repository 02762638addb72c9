#pragma once
// Output of one outline piece through the run's pen.

#include <span>

#include "vectoriser/pixel_geometry.h"
#include "vectoriser/trace_run.h"

namespace pixtra::vectoriser {

// The working storage of the output for one run, set up once.
struct OutlineFitWork {
  explicit OutlineFitWork(TraceRun&) {}
};

// Writes the piece as lines from point to point until curve fitting is in.
void FitAndOutputOutlinePiece(TraceRun& run, OutlineFitWork& work,
                              std::span<const PixelPoint> points);

}  // namespace pixtra::vectoriser
