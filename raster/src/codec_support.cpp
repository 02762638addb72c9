#include "codec_support.h"

#include <new>

namespace pixtra::raster {

bool CheckImageSize(RasterState& state, int64_t width, int64_t height, const char* format) {
  if (width < 0 || height < 0) {
    state.lastRasterMessage = std::string("Falsche Bildgröße im ") + format + "-File";
    return false;
  }
  if (width > kMaxImageSide || height > kMaxImageSide) {
    state.lastRasterMessage = "Bild zu groß: höchstens 32767 × 32767 Pixel";
    return false;
  }
  return true;
}

bool FileCanHold(std::optional<uint64_t> remaining, int height, uint64_t minBytesPerRow) {
  if (!remaining) return true;
  return *remaining >= static_cast<uint64_t>(height) * minBytesPerRow;
}

bool AllocateBits(RasterDesc& desc) {
  try {
    desc.bits.assign(desc.imageSize, 0);
  } catch (const std::bad_alloc&) {
    desc.bits.clear();
    return false;
  }
  return true;
}

}  // namespace pixtra::raster
