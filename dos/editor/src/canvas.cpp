/*
 * Draws pixels, shapes and text into a packed buffer of one bit per pixel, where a set bit is
 * white. Shapes and text all end in Set, which clips pixel by pixel, so callers may draw partly or
 * wholly outside the canvas. Text converts UTF-8 to code page 437 and draws the 8 by 8 ROM glyphs
 * through Fill.
 */
#include "editor/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pc/font.h"

namespace pixtra::editor {

bool Canvas::IsWhite(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= rows_) return false;
  // The leftmost pixel is the top bit: x = 10 lies in byte 1 and is shifted down by 5.
  return (bits_[y * bpr_ + (x >> 3)] >> (7 - (x & 7))) & 1;
}

void Canvas::Set(int x, int y, bool white) {
  if (x < 0 || y < 0 || x >= Width() || y >= rows_) return;
  uint8_t& b = bits_[y * bpr_ + (x >> 3)];
  const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
  b = white ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
}

void Canvas::Fill(int x1, int y1, int x2, int y2, bool white) {
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Set(x, y, white);
}

void Canvas::Frame(int x1, int y1, int x2, int y2, bool white) {
  Line(x1, y1, x2, y1, white);
  Line(x1, y2, x2, y2, white);
  Line(x1, y1, x1, y2, white);
  Line(x2, y1, x2, y2, white);
}

// Bresenham with both ends drawn; equal ends give one pixel. From (0,0) to (3,1) e starts at 2 and
// the pixels are (0,0), (1,0), (2,1), (3,1).
void Canvas::Line(int x1, int y1, int x2, int y2, bool white) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int e = dx + dy;
  for (;;) {
    Set(x1, y1, white);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * e;
    if (e2 >= dy) {
      e += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      e += dx;
      y1 += sy;
    }
  }
}

void Canvas::Circle(int cx, int cy, int r, bool white) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      const int d = x * x + y * y;
      // The bounds lie about half a pixel either side of r: for r = 4 the ring takes squared
      // distances 12 to 20.
      if (d <= r * r + r && d >= r * r - r) Set(cx + x, cy + y, white);
    }
}

void Canvas::Disc(int cx, int cy, int r, bool white) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r + r) Set(cx + x, cy + y, white);
}

void Canvas::Dots(int x1, int y1, int x2, int y2) {
  // White lands where x and y are both even. The other pixels are set black, so the area is
  // overwritten.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Set(x, y, ((x + y) % 2 == 0) && (y % 2 == 0));
}

void Canvas::Text(int x, int y, std::string_view utf8, bool white, int scale, int advance) {
  const std::string text = pc::ToCodePage437(utf8);
  const auto& font = pc::RomFont();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& g = font[static_cast<uint8_t>(text[i])];
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (g[static_cast<size_t>(r)] & (0x80 >> c)) {
          // With advance 6 the 8-wide cells overlap; that works because just the set glyph bits
          // are drawn.
          const int px = x + (static_cast<int>(i) * advance + c) * scale, py = y + r * scale;
          Fill(px, py, px + scale - 1, py + scale - 1, white);
        }
  }
}

int Canvas::TextWidth(std::string_view utf8, int scale, int advance) {
  return static_cast<int>(pc::ToCodePage437(utf8).size()) * advance * scale;
}

}  // namespace pixtra::editor
