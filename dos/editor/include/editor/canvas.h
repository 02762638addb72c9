#pragma once
// Drawing into a monochrome buffer (bit 1 white, most significant bit
// leftmost), for the pictures the editor holds: the command bar and the
// title picture.

#include <cstdint>
#include <string_view>

namespace pixtra::editor {

class Canvas {
 public:
  Canvas(uint8_t* bits, int bytesPerRow, int rows) : bits_(bits), bpr_(bytesPerRow), rows_(rows) {}

  int Width() const { return bpr_ * 8; }
  int Height() const { return rows_; }
  bool IsWhite(int x, int y) const;
  // Points outside are dropped.
  void Set(int x, int y, bool white);
  void Fill(int x1, int y1, int x2, int y2, bool white);
  void Frame(int x1, int y1, int x2, int y2, bool white);
  void Line(int x1, int y1, int x2, int y2, bool white);
  void Circle(int cx, int cy, int r, bool white);
  void Disc(int cx, int cy, int r, bool white);
  // A band of white dots, every second pixel of every second row.
  void Dots(int x1, int y1, int x2, int y2);
  // Text in the ROM font at any pixel position, each font pixel scale ×
  // scale; only the ink is drawn.
  // `advance` is the step per character in font pixels (6 packs the
  // five-column letters closely).
  void Text(int x, int y, std::string_view utf8, bool white, int scale = 1, int advance = 8);
  static int TextWidth(std::string_view utf8, int scale = 1, int advance = 8);

 private:
  uint8_t* bits_;
  int bpr_;
  int rows_;
};

}  // namespace pixtra::editor
