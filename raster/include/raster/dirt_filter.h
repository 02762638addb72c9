#pragma once
// Dirt removal before outline tracing: small islands of ink and small holes
// in the ink are noise of the scan, not drawing.

#include <cstdint>

#include "raster/raster_image.h"

namespace pixtra::raster {

struct DirtCounts {
  int64_t islands = 0;  // ink islands turned to paper
  int64_t holes = 0;    // holes filled with ink
  friend bool operator==(const DirtCounts&, const DirtCounts&) = default;
};

// Turns every 8-connected island of ink of at most `maxPixels` pixels to
// paper, and fills every 4-connected hole of paper of at most `maxPixels`
// pixels that does not touch the image's edge. Nothing for maxPixels <= 0.
// Each pixel is visited a bounded number of times, so the cost is linear in
// the image size.
DirtCounts RemoveDirt(RasterImage& image, int maxPixels);

}  // namespace pixtra::raster
