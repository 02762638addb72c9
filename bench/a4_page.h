#pragma once
// The A4 shapes page of the sample drawings as the suite's monochrome image,
// made once per benchmark program.

#include "app/sample_drawings.h"
#include "raster/raster_image.h"

namespace pixtra::bench {

inline const raster::RasterImage& A4ShapesImage() {
  static const raster::RasterImage page = [] {
    const sample::SampleCanvas canvas = sample::A4Shapes();
    raster::RasterImage image;
    raster::CreateBlankImage(image, canvas.width, canvas.height);
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        if (canvas.At(x, y)) image.SetPixel(x, y, true);
      }
    }
    return image;
  }();
  return page;
}

}  // namespace pixtra::bench
