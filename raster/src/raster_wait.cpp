/*
 * Reads a monotonic clock and turns the run's counters into the texts and bar length of the wait
 * display.
 */
#include "raster/raster_wait.h"

#include <chrono>

namespace pixtra::raster {

uint64_t MonotonicMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

RasterWaitDisplay RasterWaitTick(RasterOpState& run, uint64_t nowMs, int fullBarLength) {
  RasterWaitDisplay display;
  display.name = run.operationName;
  display.passes = std::to_string(run.passCounter);
  // At least 1, so two ticks in the same millisecond do not divide by zero.
  const uint64_t elapsed = nowMs > run.lastDisplayMs ? nowMs - run.lastDisplayMs : 1;
  // Pixels per millisecond are thousands of pixels per second.
  display.rate = std::to_string(run.processedPixels / elapsed) + " kPels/sec";
  // Restarting the interval makes each rate cover only the time since the previous tick.
  run.lastDisplayMs = nowMs;
  run.processedPixels = 0;
  const double share = static_cast<double>(run.currentRow) / static_cast<double>(run.height + 1);
  display.barLength = static_cast<int>(share * fullBarLength + 1);
  return display;
}

}  // namespace pixtra::raster
