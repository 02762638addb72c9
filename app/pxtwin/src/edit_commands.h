#pragma once
// Pixel work of the edit commands on the current image: a rectangle taken
// out as a clipboard bitmap, filled white, inverted, and a bitmap combined
// into the image. Rectangles are image pixels, both ends included, and are
// clipped to the image.

#include "app/raster_view_geometry.h"
#include "platform/win/clipboard.h"
#include "raster/raster_image.h"

namespace pixtra::pxtwin {

// The selection's pixels in a bitmap of the selection's size.
win::MonoBitmap CopyOut(const raster::RasterImage& image, const shell::ImageRect& r);
void FillWhite(raster::RasterImage& image, const shell::ImageRect& r);
void InvertRect(raster::RasterImage& image, const shell::ImageRect& r);
// Black pixels of `bitmap` (its top-left part w × h) made black in the
// image at px, py (a bitwise AND of the two pictures).
void CombineAnd(raster::RasterImage& image, const win::MonoBits& bitmap, int px, int py, int w,
                int h);
// A new image holding the bitmap, at the given resolution.
void ReplaceImage(raster::RasterImage& image, const win::MonoBits& bitmap, int32_t xPpm,
                  int32_t yPpm);

// The counts of the VECINFO dialog: lines, Beziers, arcs from the counter
// records before the first drawing record, and the file's size.
struct VectorCounts {
  long lines = 0, beziers = 0, arcs = 0, fileSize = 0;
};
std::optional<VectorCounts> ReadVectorCounts(const std::string& path);

}  // namespace pixtra::pxtwin
