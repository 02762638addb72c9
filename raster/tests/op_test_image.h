#pragma once
// Small ink images for the raster operation tests: ASCII art in and out,
// packing into the suite's row layout with a chosen row stride.

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ascii_bitmap.h"
#include "raster/raster_operation.h"

namespace pixtra::raster::optest {

// One byte per pixel, 1 = ink (black).
struct InkImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;

  InkImage() = default;
  InkImage(int w, int h) : width(w), height(h), ink(static_cast<std::size_t>(w) * h, 0) {}
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[y * width + x];
  }
  void Set(int x, int y, bool black) { ink[y * width + x] = black ? 1 : 0; }
  int Count() const {
    int n = 0;
    for (uint8_t v : ink) n += v;
    return n;
  }
  bool operator==(const InkImage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const InkImage& image) {
  out << image.width << "x" << image.height << "\n";
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) out << (image.At(x, y) ? '*' : '-');
    out << "\n";
  }
  return out;
}

// Rows of '*' (ink) and '-' (white), separated by '\n'.
inline InkImage FromAscii(const std::string& art) {
  const std::vector<std::string> lines = testing::AsciiRows(art);
  InkImage image(lines.empty() ? 0 : static_cast<int>(lines[0].size()),
                 static_cast<int>(lines.size()));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.Set(x, y, lines[y][x] == '*');
  }
  return image;
}

// Packed rows: 0 is ink, bit 7 leftmost; the bits beyond the width are
// filled with `padding` (0x00 black or 0xFF white).
struct PackedImage {
  std::vector<uint8_t> bytes;
  RasterRows rows;
};

inline std::size_t EvenStride(int width) { return static_cast<std::size_t>((width + 15) / 16) * 2; }
inline std::size_t ByteStride(int width) { return static_cast<std::size_t>((width + 7) / 8); }

inline PackedImage Pack(const InkImage& image, std::size_t stride, uint8_t padding = 0xFF) {
  PackedImage packed;
  packed.bytes.assign(stride * image.height + 1, padding);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t mask = static_cast<uint8_t>(0x80u >> (x % 8));
      uint8_t& byte = packed.bytes[y * stride + x / 8];
      byte =
          image.At(x, y) ? static_cast<uint8_t>(byte & ~mask) : static_cast<uint8_t>(byte | mask);
    }
  }
  packed.rows = {packed.bytes.data(), static_cast<std::size_t>(image.width),
                 static_cast<std::size_t>(image.height), stride};
  return packed;
}

inline InkImage Unpack(const RasterRows& rows) {
  InkImage image(static_cast<int>(rows.width), static_cast<int>(rows.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.Set(x, y, ((rows.Row(y)[x / 8] >> (7 - x % 8)) & 1) == 0);
    }
  }
  return image;
}

// Random ink: filled rectangles and disks of varied size plus salt noise,
// so that images have uniform areas, edges, thick strokes and single pixels.
inline InkImage RandomDrawing(int width, int height, std::mt19937& rng, double noise) {
  InkImage image(width, height);
  std::uniform_int_distribution<int> xs(0, width - 1), ys(0, height - 1);
  std::uniform_int_distribution<int> shapes(0, 2 + (width * height) / 400);
  std::uniform_int_distribution<int> sizes(1, 24);
  const int count = shapes(rng);
  for (int i = 0; i < count; ++i) {
    const int cx = xs(rng), cy = ys(rng), rx = sizes(rng), ry = sizes(rng);
    const bool disk = (i % 2) == 0;
    const bool ink = (i % 5) != 4;  // some shapes punch holes
    for (int y = cy - ry; y <= cy + ry; ++y) {
      for (int x = cx - rx; x <= cx + rx; ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
        if (!disk || dx * dx + dy * dy <= 1.0) image.Set(x, y, ink);
      }
    }
  }
  std::bernoulli_distribution flip(noise);
  for (auto& v : image.ink) {
    if (flip(rng)) v ^= 1;
  }
  return image;
}

}  // namespace pixtra::raster::optest
