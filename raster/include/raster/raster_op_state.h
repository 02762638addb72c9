#pragma once
// The run state of a raster operation, kept for the RASTERWAIT dialog.

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixtra::raster {

struct RasterOpState {
  std::string lastMessage;       // text of the last failure, empty after success
  std::string operationName;     // "Filter 1", ..., "Dicken-Check"
  int passCounter = 0;           // every pass, each thinning half-pass too
  std::size_t currentRow = 0;    // row in hand of the current pass
  std::size_t height = 0;        // rows of the image in hand
  uint64_t processedPixels = 0;  // since the last display
  uint64_t lastDisplayMs = 0;    // MonotonicMilliseconds() of the last display
};

}  // namespace pixtra::raster
