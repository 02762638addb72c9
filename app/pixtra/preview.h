#pragma once
// The picture to look at a result with: the vectors of a VAF file drawn over
// the greyed scan, 1:1, as the desktop program's overlay draws them: lines
// red, Beziers blue, arcs green, or everything red with black node marks.

#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster_image.h"
#include "vectoriser/vaf_reader.h"

namespace pixtra::cli {

struct Rgb {
  uint8_t r = 255, g = 255, b = 255;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kPreviewPaper{255, 255, 255};
inline constexpr Rgb kPreviewInk{128, 128, 128};  // black scan pixels under vectors
inline constexpr Rgb kPreviewRed{255, 0, 0};
inline constexpr Rgb kPreviewGreen{0, 255, 0};
inline constexpr Rgb kPreviewBlue{0, 0, 255};
inline constexpr Rgb kPreviewNode{0, 0, 0};

struct PreviewOptions {
  bool nodes = false;      // everything red, node marks at every start and end point
  bool showRaster = true;  // the greyed scan under the vectors, else white
};

struct PreviewPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // rows top first
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture in the scan's size; vectors outside it are clipped.
PreviewPicture DrawPreview(const raster::RasterImage& scan, const vectoriser::VafDocument& vectors,
                           const PreviewOptions& options);

// Writes the picture as an 8-bit RGB PNG that replaces `path` only when
// complete; false and a message when it cannot.
bool WritePng(const PreviewPicture& picture, const std::string& path, std::string& message);

}  // namespace pixtra::cli
