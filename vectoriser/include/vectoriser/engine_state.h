#pragma once
// The engine's process-wide record: created once by the program and handed to
// every run. Options and counters persist from one run to the next.

#include <cstdint>
#include <optional>

#include "vectoriser/pixel_geometry.h"
#include "vectoriser/raster_row_source.h"
#include "vectoriser/run_front_end.h"
#include "vectoriser/vaf_writer.h"
#include "vectoriser/vectoriser_options.h"

namespace pixtra::vectoriser {

// The output limit a run uses unless told otherwise: the environment variable
// PIXTRA_OUTPUT_LIMIT (a count, 0 for none) or else one primitive per 32 pixels plus
// 100000, far more than any line drawing needs; pictures such as a one-pixel
// checkerboard reach it and stop instead of writing for minutes.
uint64_t DefaultOutputLimit(int width, int height);

struct EngineState {
  VectoriserOptions options;  // built-in defaults until an options file names them
  VafWriter vaf;              // its counters are the RunCounters of the last run
  PixelGeometry geometry;     // caches cleared before every scan
  ProgressBoard progress;     // texts of VECTORWAIT and cancelRequested
  uint32_t rowCacheBudget = kRowCacheBudget;
  // Largest input bitmap (bytes) the row cache holds whole; unset: DefaultWholeImageLimit().
  std::optional<uint64_t> wholeImageLimit;
  // Most lines, arcs and Beziers a run may write before it stops with an error; unset:
  // DefaultOutputLimit() of the image.
  std::optional<uint64_t> outputLimit;
};

}  // namespace pixtra::vectoriser
