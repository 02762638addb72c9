#pragma once
// Rasterises a drawing into an ink image: every pixel whose centre lies
// within half the line width of a segment (curves flattened to a quarter of a
// pixel) is ink. Pixel (i, j) of the image is drawing point (i, j) / scale.

#include <cstdint>
#include <vector>

#include "convert/drawing.h"
#include "convert/result.h"

namespace pixtra::convert {

struct InkImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;  // width * height, 1 = ink, row 0 at the top
  bool At(int x, int y) const { return ink[size_t(y) * width + x] != 0; }
};

struct InkOptions {
  double scale = 1;      // image pixels per drawing pixel
  double lineWidth = 1;  // in image pixels; below 1 counts as 1
  int margin = 0;        // blank image pixels added on every side
  // Image pixels added to every coordinate: -0.5 gives the convention of
  // renderers whose pixel i spans [i, i + 1) instead of being centred on i.
  double shift = 0;
};

inline constexpr int64_t kMaxInkPixels = int64_t{1} << 28;

// The image of the drawing's frame (width × height times scale, plus margins).
Result<InkImage> RenderInk(const Drawing& d, const InkOptions& options);

}  // namespace pixtra::convert
