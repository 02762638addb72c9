#pragma once
// The bytes of a 2-bit input bitmap: a bottom-up BMP with a 40-byte header and
// four palette entries, rows padded to four bytes.

#include <cstdint>
#include <vector>

namespace pixtra::vectoriser::testing {

// Bytes one row of `width` 2-bit pixels takes in the file.
inline uint32_t TraceBitmapStride(int width) { return ((uint32_t(width) * 2 + 7) / 8 + 3) / 4 * 4; }

// The file and info headers and the palette (70 bytes); the rows follow them.
inline std::vector<uint8_t> TraceBitmapHeader(int width, int height, int32_t xppm = 11811,
                                              int32_t yppm = 11811) {
  const uint32_t offset = 14 + 40 + 16;
  const uint32_t imageSize = TraceBitmapStride(width) * uint32_t(height);
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  b.push_back('B');
  b.push_back('M');
  u32(offset + imageSize);
  u32(0);
  u32(offset);
  u32(40);
  u32(uint32_t(width));
  u32(uint32_t(height));
  u16(1);
  u16(2);
  u32(0);
  u32(imageSize);
  u32(uint32_t(xppm));
  u32(uint32_t(yppm));
  u32(4);
  u32(0);
  for (uint32_t c : {0x000000u, 0xffffffu, 0x0000ffu, 0x00ff00u}) u32(c);
  return b;
}

// A whole file of the given pixels (pixels[row][column], top row first; short
// rows are padded with background).
inline std::vector<uint8_t> TraceBitmapBytes(int width, int height,
                                             const std::vector<std::vector<int>>& pixels,
                                             int32_t xppm = 11811, int32_t yppm = 11811) {
  const uint32_t rowBytes = TraceBitmapStride(width);
  std::vector<uint8_t> b = TraceBitmapHeader(width, height, xppm, yppm);
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const std::vector<int>& row = pixels[size_t(height - 1 - fileRow)];
    std::vector<uint8_t> bytes(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
      int v = x < int(row.size()) ? row[size_t(x)] : 1;
      bytes[size_t(x / 4)] |= uint8_t((v & 3) << ((3 - x % 4) * 2));
    }
    // Padding pixels of the last used byte are background, as the preparation writes them.
    for (int x = width; x < (width + 3) / 4 * 4; ++x) {
      bytes[size_t(x / 4)] |= uint8_t(1 << ((3 - x % 4) * 2));
    }
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
  return b;
}

}  // namespace pixtra::vectoriser::testing
