#pragma once
// ASCII-art fixtures for raster tests: '*' (or '#') is black, any other
// character white, one line per row, e.g. FromAscii("*--\n**-\n"). Padding
// bits right of the width are white. ToAscii gives the same text back, so a
// failing comparison prints both pictures.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "raster/raster_desc.h"
#include "raster/raster_image.h"
#include "testsupport/ascii_rows.h"

namespace pixtra::raster::testing {

using testsupport::AsciiRows;

// A descriptor with bits, as a reader would fill it.
inline RasterDesc DescFromAscii(std::string_view art, int32_t xPpm = 11810, int32_t yPpm = 11810) {
  std::vector<std::string> rows = AsciiRows(art);
  size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  RasterDesc desc;
  SetDescSize(desc, static_cast<int>(width), static_cast<int>(rows.size()));
  desc.xResolution = xPpm;
  desc.yResolution = yPpm;
  desc.bits.assign(desc.imageSize, 0xFF);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == '*' || rows[y][x] == '#') {
        desc.bits[y * desc.bytesPerRow + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
      }
    }
  }
  return desc;
}

inline RasterImage FromAscii(std::string_view art, int32_t xPpm = 11810, int32_t yPpm = 11810) {
  RasterImage image;
  CreateImageFromDesc(image, DescFromAscii(art, xPpm, yPpm));
  return image;
}

// Rows of '*' and '-', each ended by '\n'.
inline std::string AsciiFromBits(const std::vector<uint8_t>& bits, int width, int height,
                                 int bytesPerRow) {
  std::string out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t i = static_cast<size_t>(y) * bytesPerRow + x / 8;
      bool black = i < bits.size() && !((bits[i] >> (7 - x % 8)) & 1);
      out += black ? '*' : '-';
    }
    out += '\n';
  }
  return out;
}

inline std::string ToAscii(const RasterImage& image) {
  return AsciiFromBits(image.bitmap, image.Width(), image.Height(), image.bytesPerRow);
}

inline std::string ToAscii(const RasterDesc& desc) {
  return AsciiFromBits(desc.bits, desc.width, desc.height, desc.bytesPerRow);
}

}  // namespace pixtra::raster::testing
