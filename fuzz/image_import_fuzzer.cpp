// Fuzz target: the import layer (TIFF, PNG, JPEG, PDF and the sniffing that
// picks among them) on arbitrary bytes, with a small grey budget so that a
// header's size is refused rather than allocated.

#include <cstdlib>

#include "raster/image_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pixtra::raster;
  RasterState state;
  RasterImage image;
  ImportOptions options;
  options.maxGreyBytes = 4u << 20;
  const bool ok = ImportImageData(state, image, {data, size}, options);
  // A success is a whole image; a failure says why and leaves no image.
  if (ok && (!image.HasImage() || image.bitmap.size() != image.info->biSizeImage)) std::abort();
  if (!ok && (state.lastRasterMessage.empty() || image.HasImage())) std::abort();
  return 0;
}
