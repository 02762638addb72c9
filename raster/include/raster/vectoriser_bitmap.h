#pragma once
// The vectoriser input bitmap ("trace.bmp", "pxtbatch.b2"): a BMP with two
// bits per pixel, rows bottom-up padded to 4 bytes, a 70-byte header with
// four colour entries. The low bit of each pixel is the image pixel (0 ink,
// 1 background); the high bit is left 0 for the vectoriser's marks.

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "raster/raster_image.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

inline constexpr uint32_t kVectoriserBitmapHeaderSize = 70;

// File row length R = ((2 × width + 31) / 32) × 4.
constexpr uint32_t VectoriserRowBytes(uint32_t width) { return ((2 * width + 31) / 32) * 4; }

// Spreads 1-bit pixels to 2-bit pixels: each source byte becomes two bytes,
// each source bit the low bit of its pixel. Writes 2 × src.size() bytes.
void SpreadBits(std::span<const uint8_t> src, uint8_t* dest);

// The header of the Windows program's file: colours black, white, black,
// white; the resolution in pixels per metre, 0 (none) unless given.
std::array<uint8_t, kVectoriserBitmapHeaderSize> VectoriserBitmapHeader(uint32_t width,
                                                                        uint32_t height,
                                                                        int32_t xPpm = 0,
                                                                        int32_t yPpm = 0);

// Writes the image as the vectoriser input bitmap under the VORBEREITEN
// dialog. Failures are shown through the front end's message box (and left
// in state.lastRasterMessage); the target is replaced only when complete.
bool WriteVectoriserBitmap(RasterState& state, const RasterImage& image, const std::string& path);

// The vectoriser input bitmap of an in-memory run: the file's bytes in
// anonymous memory of the process, which the engine then marks in place.
class VectoriserBitmapMemory {
 public:
  VectoriserBitmapMemory() = default;
  ~VectoriserBitmapMemory();
  VectoriserBitmapMemory(const VectoriserBitmapMemory&) = delete;
  VectoriserBitmapMemory& operator=(const VectoriserBitmapMemory&) = delete;

  // Zeroed memory of `size` bytes in place of what was held; false when
  // there is none to be had.
  bool Allocate(size_t size);
  void Release();
  std::span<uint8_t> bytes() { return {data_, size_}; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The same bitmap into `memory`, sized for it; false (with the message as
// above) when the memory cannot be had, or on cancel.
bool WriteVectoriserBitmapToMemory(RasterState& state, const RasterImage& image,
                                   VectoriserBitmapMemory& memory);

// The batch driver's conversion of a DAT file into its input bitmap
// (resolution dpi × 39.36, its own colour table). exitCode 0 on success;
// otherwise the program prints message to the console and ends with exitCode
// (3: a file cannot be opened or written, 255: the DAT file cannot be read).
struct DatConversionResult {
  int exitCode = 0;
  std::string message;
};
DatConversionResult DatToVectoriserBitmap(const std::string& datPath, const std::string& bmpPath);

}  // namespace pixtra::raster
