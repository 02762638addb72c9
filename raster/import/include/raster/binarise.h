#pragma once
// Grey pictures to black and white, and the straightening of a skewed scan.

#include <array>
#include <cstdint>
#include <vector>

#include "raster/raster_desc.h"

namespace pixtra::raster {

// An 8-bit grey picture, rows top first, 0 black, 255 white.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width × height

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

using GreyHistogram = std::array<uint64_t, 256>;

GreyHistogram HistogramOf(const GreyImage& grey);

// Otsu's threshold: the level that best splits the histogram into two
// classes (largest between-class variance). Grey values below the result are
// ink; 1..255 for a picture of two or more levels.
int OtsuThreshold(const GreyHistogram& histogram);

// For a picture of at most two grey levels, the threshold that keeps them
// exactly (the darker one black; a single level is black when below 128);
// -1 when there are more levels.
int TwoLevelThreshold(const GreyHistogram& histogram);

// Black where grey < threshold, into desc (size set, bits allocated).
// False when the bits cannot be allocated.
bool ThresholdGlobal(const GreyImage& grey, int threshold, RasterDesc& desc);

// Sauvola's local threshold over a (2 × radius + 1)² window: mean × (1 + k ×
// (deviation / 128 − 1)), k = 0.2, with a global floor so that dark areas
// wider than the window stay ink. Memory: a few rows, not a second picture.
bool ThresholdAdaptive(const GreyImage& grey, int radius, RasterDesc& desc);

// The clockwise rotation of the drawing in a monochrome image, in degrees
// within ±maxDegrees, found from the straightness of its rows and columns of
// ink; 0 for an empty image.
double FindSkewDegrees(const RasterDesc& desc, double maxDegrees = 5.0);

// The image turned by −degrees about its centre (same size, white outside),
// undoing a clockwise skew of `degrees`. False when no memory.
bool RotateImage(RasterDesc& desc, double degrees);

// The same for a grey picture, bilinear, `outside` beyond the picture.
bool RotateGrey(GreyImage& grey, double degrees, uint8_t outside = 255);

}  // namespace pixtra::raster
