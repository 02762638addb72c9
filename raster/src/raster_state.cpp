/*
 * Stores the progress and pumps messages through the front end, if there is one.
 */
#include "raster/raster_state.h"

namespace pixtra::raster {

void ReportProgress(RasterState& state, int done, int total) {
  // The added 1 allows total = 0 and keeps the fraction below 1 at done = total.
  state.progressFraction = static_cast<double>(done) / (static_cast<double>(total) + 1.0);
  PumpPendingMessages(state);
}

int InOutWaitBarWidth(double progressFraction, int fullLength) {
  return static_cast<int>(progressFraction * fullLength + 1.0);
}

void PumpPendingMessages(RasterState& state) {
  if (state.frontEnd) state.frontEnd->PumpPendingMessages();
}

}  // namespace pixtra::raster
