#pragma once
// What the RASTERWAIT dialog shows of a raster operation.

#include <cstdint>
#include <string>

#include "raster/raster_op_state.h"

namespace pixtra::raster {

// Milliseconds of a steady clock; only differences mean anything.
uint64_t MonotonicMilliseconds();

// What one timer tick of the dialog shows.
struct RasterWaitDisplay {
  std::string name;    // control 101
  std::string passes;  // control 104, "%d"
  std::string rate;    // control 105, "%d kPels/sec"
  int barLength = 0;   // height of control 103
};

// One timer tick at `nowMs`: the figures to show; resets the pixel count and
// the display time. A tick in the same millisecond as the last one counts as
// one millisecond.
RasterWaitDisplay RasterWaitTick(RasterOpState& run, uint64_t nowMs, int fullBarLength);

}  // namespace pixtra::raster
