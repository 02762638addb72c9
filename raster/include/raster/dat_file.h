#pragma once
// The DAT raster file of the DOS programs: a 64-byte little-endian header
// (width, height, x and y resolution in dpi, each a 16-bit word followed by a
// zero word; the rest zero), then the rows top first, each ceil(width / 8)
// bytes with no padding, bit 7 leftmost, bit value 0 black.

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "raster/raster_desc.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

inline constexpr size_t kDatHeaderSize = 64;

struct DatHeader {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t xDpi = 0;
  uint16_t yDpi = 0;
  friend bool operator==(const DatHeader&, const DatHeader&) = default;
};

std::ostream& operator<<(std::ostream& os, const DatHeader& h);

// Bytes of one DAT row: ceil(width / 8).
constexpr uint32_t DatBytesPerRow(uint32_t width) { return (width + 7) / 8; }

// Byte offset of row r: 64 + r × bytes per row.
constexpr uint64_t DatRowOffset(uint32_t width, uint32_t row) {
  return kDatHeaderSize + static_cast<uint64_t>(row) * DatBytesPerRow(width);
}

// The words at offsets 0, 4, 8 and 12; the reserved bytes are not checked.
DatHeader ParseDatHeader(std::span<const uint8_t, kDatHeaderSize> bytes);

// A new header: the four words, every reserved byte 0.
std::array<uint8_t, kDatHeaderSize> EncodeDatHeader(const DatHeader& header);

// Reads a DAT file into a descriptor (resolutions dpi × 39.37). Follows the
// codec contract of the other readers: progress per row, cancel keeps the
// rows read so far, false with state.lastRasterMessage on failure.
bool ReadDatFile(RasterState& state, const std::string& path, RasterDesc& desc);

// Writes the image bits (in-memory layout of desc) as a DAT file with the
// resolutions ppm / 39.37; the bits right of the width are written white.
bool WriteDatFile(RasterState& state, std::span<const uint8_t> bits, const RasterDesc& desc,
                  const std::string& path);

}  // namespace pixtra::raster
