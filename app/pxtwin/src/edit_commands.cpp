/*
 * Treats a cleared bit as black, in rows that start with the leftmost pixel in the top bit of
 * their first byte. CopyOut and CombineAnd carry pixels between such bitmaps and the image, and
 * ReplaceImage is a blank image followed by CombineAnd. The rectangle functions clip through Clip,
 * so an empty remainder changes nothing. ReadVectorCounts stands apart and walks the records of a
 * vector file without touching an image.
 */
#include "edit_commands.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace pixtra::pxtwin {
namespace {

bool BitBlack(const win::MonoBits& b, int x, int y) {
  // Pixel x = 10 is found in byte 1 of its row (10 >> 3), at bit 5 (7 - 2).
  return !((b.bits[static_cast<size_t>(y) * b.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1);
}

// The rectangle inside the image; empty (x2 < x1) when nothing is left.
shell::ImageRect Clip(const raster::RasterImage& image, shell::ImageRect r) {
  r.x1 = std::max(r.x1, 0);
  r.y1 = std::max(r.y1, 0);
  r.x2 = std::min(r.x2, image.Width() - 1);
  r.y2 = std::min(r.y2, image.Height() - 1);
  return r;
}

}  // namespace

win::MonoBitmap CopyOut(const raster::RasterImage& image, const shell::ImageRect& r) {
  win::MonoBitmap b;
  b.width = r.x2 - r.x1 + 1;
  b.height = r.y2 - r.y1 + 1;
  // Rows are padded to whole 16-bit words: width 16 takes 2 bytes, width 17 takes 4.
  b.bytesPerRow = static_cast<size_t>((b.width + 15) / 16) * 2;
  // Starting all white leaves selection pixels outside the image white. The size comes from the
  // unclipped rectangle, which therefore must not be empty.
  b.bits.assign(b.bytesPerRow * static_cast<size_t>(b.height), 0xFF);
  const shell::ImageRect c = Clip(image, r);
  for (int y = c.y1; y <= c.y2; ++y) {
    for (int x = c.x1; x <= c.x2; ++x) {
      if (!image.IsBlack(x, y)) continue;
      const int bx = x - r.x1, by = y - r.y1;
      b.bits[static_cast<size_t>(by) * b.bytesPerRow + (bx >> 3)] &=
          static_cast<uint8_t>(~(0x80 >> (bx & 7)));
    }
  }
  return b;
}

void FillWhite(raster::RasterImage& image, const shell::ImageRect& r) {
  const shell::ImageRect c = Clip(image, r);
  for (int y = c.y1; y <= c.y2; ++y)
    for (int x = c.x1; x <= c.x2; ++x) image.SetPixel(x, y, false);
}

void InvertRect(raster::RasterImage& image, const shell::ImageRect& r) {
  const shell::ImageRect c = Clip(image, r);
  for (int y = c.y1; y <= c.y2; ++y)
    for (int x = c.x1; x <= c.x2; ++x) image.SetPixel(x, y, !image.IsBlack(x, y));
}

void CombineAnd(raster::RasterImage& image, const win::MonoBits& bitmap, int px, int py, int w,
                int h) {
  // A 20-pixel-wide bitmap at px 90 of a 100-pixel-wide image is cut to w = 10; a result of zero
  // or less skips the loop.
  w = std::min({w, bitmap.width, image.Width() - px});
  h = std::min({h, bitmap.height, image.Height() - py});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (BitBlack(bitmap, x, y)) image.SetPixel(px + x, py + y, true);
    }
  }
}

void ReplaceImage(raster::RasterImage& image, const win::MonoBits& bitmap, int32_t xPpm,
                  int32_t yPpm) {
  raster::CreateBlankImage(image, bitmap.width, bitmap.height, false, xPpm, yPpm);
  CombineAnd(image, bitmap, 0, 0, bitmap.width, bitmap.height);
}

std::optional<VectorCounts> ReadVectorCounts(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  VectorCounts c;
  std::fseek(f, 0, SEEK_END);
  c.fileSize = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  uint8_t head[3];
  std::vector<uint8_t> payload;
  while (std::fread(head, 1, 3, f) == 3) {
    const uint8_t type = head[0];
    if (type == 2 || type == 4 || type == 6) break;
    // The length is stored low byte first: bytes 5 and 1 give 261.
    payload.resize(static_cast<size_t>(head[1] | (head[2] << 8)));
    if (std::fread(payload.data(), 1, payload.size(), f) != payload.size()) break;
    // A counter record holds a kind byte and a 32-bit count, hence at least five bytes.
    if (type != 1 || payload.size() < 5) continue;
    const long n = static_cast<int32_t>(payload[1] | (payload[2] << 8) | (payload[3] << 16) |
                                        (static_cast<uint32_t>(payload[4]) << 24));
    if (payload[0] == 2) c.lines = n;
    if (payload[0] == 4) c.arcs = n;
    if (payload[0] == 6) c.beziers = n;
  }
  std::fclose(f);
  return c;
}

}  // namespace pixtra::pxtwin
