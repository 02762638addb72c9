#pragma once
// The descriptor a raster file reader fills and a writer receives.

#include <cstdint>
#include <ostream>
#include <vector>

namespace pixtra::raster {

// Largest width and height of an image: both are 16-bit signed values.
inline constexpr int kMaxImageSide = 32767;

// In-memory row stride of a monochrome image: ((width + 15) / 16) × 2 bytes.
constexpr int BytesPerRowFor(int width) { return ((width + 15) / 16) * 2; }

// Bytes of a packed row without padding: ceil(width / 8).
constexpr int PackedBytesFor(int width) { return (width + 7) / 8; }

struct RasterDesc {
  int width = 0;           // pixels per row, 0..kMaxImageSide
  int height = 0;          // rows, 0..kMaxImageSide
  int bytesPerRow = 0;     // BytesPerRowFor(width)
  uint32_t imageSize = 0;  // bytesPerRow × height
  int planes = 1;
  int bitsPerPixel = 1;
  // Reader: the bits, top row first, bit 7 leftmost, bit value 0 black,
  // imageSize bytes. Writer: empty (the bits are passed separately).
  std::vector<uint8_t> bits;
  int32_t xResolution = 0;  // pixels per metre
  int32_t yResolution = 0;  // pixels per metre

  friend bool operator==(const RasterDesc&, const RasterDesc&) = default;
};

// Sets width, height, bytesPerRow, imageSize, planes 1, bits 1 (not the bits).
void SetDescSize(RasterDesc& desc, int width, int height);

std::ostream& operator<<(std::ostream& os, const RasterDesc& desc);

}  // namespace pixtra::raster
