/*
 * Stands between a file header and the image memory: sizes are compared in 64 bits before pixels
 * are allocated. Only CheckImageSize sets a message; after the other checks the caller does.
 */
#include "codec_support.h"

#include <algorithm>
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

void CopyRowWhitePadded(const uint8_t* src, uint8_t* dest, size_t n, int width) {
  std::copy_n(src, n, dest);
  const size_t full = static_cast<size_t>(width) / 8;
  // Here n bytes hold no pixel right of the width, and dest[full] would lie past the end.
  if (full >= n) return;
  // Width 12 gives full = 1 and mask 0x0F, whitening the last four bits; width 8 gives 0xFF, a
  // byte of padding alone.
  dest[full] |= static_cast<uint8_t>(0xFF >> (width & 7));
  std::fill(dest + full + 1, dest + n, 0xFF);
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
