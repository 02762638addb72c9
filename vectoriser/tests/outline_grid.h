/*
 * Pixels live row by row in one byte vector, start as background and take the values 0 to 3. Reads
 * outside the bounds give background and writes there are dropped, so a follower may look past an
 * edge without checks. FromAscii builds a grid from art, and the stream operator prints one back
 * in the same marks.
 */
#pragma once
// A small in-memory pixel store with the row cache's pixel interface, for
// driving the outline follower and tracer without an image file.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/ascii_rows.h"

namespace pixtra::vectoriser::test {

class OutlineGrid {
 public:
  OutlineGrid(int width, int height) : width_(width), height_(height), v_(width * height, 1) {}

  // '*' ink (0), '-' background (1), 'o' traced (2), '#' corner mark (3);
  // rows end with '\n'.
  static OutlineGrid FromAscii(std::string_view art) {
    const std::vector<std::string> rows = testsupport::AsciiRows(art);
    // The first row sets the width: longer rows are cut, and shorter ones keep background at the
    // end.
    int width = rows.empty() ? 0 : int(rows[0].size());
    OutlineGrid grid(width, int(rows.size()));
    for (int y = 0; y < grid.height_; ++y)
      for (int x = 0; x < width && x < int(rows[y].size()); ++x)
        grid.SetPixel(y, x, Value(rows[y][x]));
    return grid;
  }

  int PixelAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= height_ || column >= width_) return 1;
    return v_[row * width_ + column];
  }
  void SetPixel(int row, int column, int value) {
    if (row < 0 || column < 0 || row >= height_ || column >= width_) return;
    v_[row * width_ + column] = uint8_t(value);
  }
  // Both corners are included: Fill(2, 2, 21, 21, 0) inks 20 x 20 pixels.
  void Fill(int x0, int y0, int x1, int y1, int value) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) SetPixel(y, x, value);
  }
  int width() const { return width_; }
  int height() const { return height_; }

  friend std::ostream& operator<<(std::ostream& out, const OutlineGrid& g) {
    static const char kMark[] = "*-o#";
    out << "\n";
    for (int y = 0; y < g.height_; ++y) {
      // The mask keeps the index within the four marks whatever was stored.
      for (int x = 0; x < g.width_; ++x) out << kMark[g.PixelAt(y, x) & 3];
      out << "\n";
    }
    return out;
  }

 private:
  static int Value(char c) { return c == '*' ? 0 : c == 'o' ? 2 : c == '#' ? 3 : 1; }

  int width_;
  int height_;
  std::vector<uint8_t> v_;
};

}  // namespace pixtra::vectoriser::test
