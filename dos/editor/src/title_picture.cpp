/*
 * Packs and unpacks a run-length coded one-bit picture and draws title artwork of the kind it can
 * hold. TitleArtwork paints a fresh bitmap 80 bytes wide, EncodeTitlePicture turns rows of bytes
 * into an eight-byte header plus packets, and DecodeTitlePicture reverses that into a view with 80
 * bytes per row. The two coders must agree on the header and the control byte, so a change to one
 * needs the same change in the other.
 */
#include "editor/title_picture.h"

#include <cmath>
#include <cstring>

#include "editor/canvas.h"

namespace pixtra::editor {

// Writes to view only after the whole stream has unpacked, so a bad header or a truncated or
// overlong packet returns false with view untouched. The caller provides 80 bytes per picture row,
// for up to 480 rows.
bool DecodeTitlePicture(const uint8_t* data, size_t n, uint8_t* view) {
  if (n < 8 || std::memcmp(data, "PXTT", 4) != 0 || data[4] != 1) return false;
  const int bpr = data[5];
  const int rows = data[6] | (data[7] << 8);
  if (bpr < 1 || bpr > 80 || rows < 1 || rows > 480) return false;
  std::vector<uint8_t> bits(static_cast<size_t>(bpr) * rows);
  size_t at = 8, out = 0;
  while (out < bits.size()) {
    if (at >= n) return false;
    const uint8_t control = data[at++];
    // Control bytes 0 to 127 announce one literal more than their value; 129 to 255 repeat the
    // next byte 257 minus control times, so 254 means three copies. 128 matches neither branch and
    // is skipped.
    if (control < 128) {
      const size_t count = control + 1u;
      if (at + count > n || out + count > bits.size()) return false;
      std::memcpy(bits.data() + out, data + at, count);
      at += count;
      out += count;
    } else if (control > 128) {
      const size_t count = 257u - control;
      if (at >= n || out + count > bits.size()) return false;
      std::memset(bits.data() + out, data[at++], count);
      out += count;
    }
  }
  // Rows narrower than 80 bytes fill just the left part of each view row; the rest keeps its old
  // content.
  for (int r = 0; r < rows; ++r)
    std::memcpy(view + static_cast<size_t>(r) * 80, bits.data() + static_cast<size_t>(r) * bpr,
                static_cast<size_t>(bpr));
  return true;
}

// The caller's bits must hold at least bytesPerRow times rows bytes, and bytesPerRow must stay
// within 80 for the decoder to accept the result.
std::vector<uint8_t> EncodeTitlePicture(const std::vector<uint8_t>& bits, int bytesPerRow,
                                        int rows) {
  std::vector<uint8_t> out = {'P',
                              'X',
                              'T',
                              'T',
                              1,
                              static_cast<uint8_t>(bytesPerRow),
                              static_cast<uint8_t>(rows & 0xFF),
                              static_cast<uint8_t>(rows >> 8)};
  const size_t n = static_cast<size_t>(bytesPerRow) * rows;
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && bits[i + run] == bits[i]) ++run;
    // A run packet costs two bytes, so it takes three equal bytes to earn one. The cap of 128
    // keeps the control byte between 129 and 254: A A A B becomes 254 A 0 B.
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(bits[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    // Literals stop just before three equal bytes, which the run branch then takes. Such a triple
    // cannot start at i itself, so lit reaches at least 1 and lit - 1 cannot wrap.
    while (i + lit < n && lit < 128) {
      if (i + lit + 2 < n && bits[i + lit] == bits[i + lit + 1] &&
          bits[i + lit] == bits[i + lit + 2])
        break;
      ++lit;
    }
    out.push_back(static_cast<uint8_t>(lit - 1));
    out.insert(out.end(), bits.begin() + static_cast<ptrdiff_t>(i),
               bits.begin() + static_cast<ptrdiff_t>(i + lit));
    i += lit;
  }
  return out;
}

std::vector<uint8_t> TitleArtwork() {
  std::vector<uint8_t> bits(80 * kTitleRows, 255);
  Canvas c(bits.data(), 80, kTitleRows);
  c.Frame(6, 6, 633, kTitleRows - 7, false);
  c.Frame(9, 9, 630, kTitleRows - 10, false);
  c.Frame(10, 10, 629, kTitleRows - 11, false);

  // The name, large, with a dotted shadow.
  const std::string_view name = "PIXTRA";
  const int scale = 9;
  const int nx = (640 - Canvas::TextWidth(name, scale)) / 2 + scale / 2;
  // The shadow goes to a bitmap of its own so that its pixels can be thinned to every third
  // diagonal before they reach the artwork. The name is drawn afterwards and covers the overlap.
  std::vector<uint8_t> shadow(80 * kTitleRows, 255);
  Canvas s(shadow.data(), 80, kTitleRows);
  s.Text(nx + 5, 32 + 5, name, false, scale);
  for (int y = 0; y < kTitleRows; ++y)
    for (int x = 0; x < 640; ++x)
      if (!s.IsWhite(x, y) && (x + y) % 3 == 0) c.Set(x, y, false);
  c.Text(nx, 32, name, false, scale);

  const std::string_view subtitle = "Raster-Vektor-Konvertierung";
  c.Text((640 - Canvas::TextWidth(subtitle, 2)) / 2, 118, subtitle, false, 2);

  // A quarter circle twice: as pixel steps and, after the arrow, as a curve
  // with its nodes.
  const int top = 150, size = 110;
  for (int gy = 0; gy < size; gy += 10)
    for (int gx = 0; gx < size; gx += 10) {
      // Measures from the centre of each 10-pixel cell to the circle centre at the lower left,
      // keeping cells at radii 84 to 106. The cell at 0, 0 gives 5 and 105, squared sum 11050,
      // which lies between 7056 and 11236.
      const int dx = gx + 5, dy = size - (gy + 5);
      const int d2 = dx * dx + dy * dy;
      if (d2 <= (size - 4) * (size - 4) && d2 >= (size - 26) * (size - 26))
        c.Fill(120 + gx, top + gy, 120 + gx + 8, top + gy + 8, false);
    }
  for (int k = 0; k < 3; ++k) c.Line(275, 205 + k, 345, 205 + k, false);
  for (int k = 0; k < 12; ++k) c.Line(345 - k, 205 - k, 345 - k, 207 + k, false);
  for (int r = size - 16; r <= size - 12; ++r) {
    // Angles count in tenths of a degree, so 900 is the full quarter; the fine steps leave no gaps
    // in the arc.
    for (int a = 0; a <= 900; ++a) {
      const double t = a / 1800.0 * 3.14159265358979;
      c.Set(410 + static_cast<int>(r * std::sin(t)), top + size - static_cast<int>(r * std::cos(t)),
            false);
    }
  }
  for (int node : {0, 300, 600, 900}) {
    const double t = node / 1800.0 * 3.14159265358979;
    const int x = 410 + static_cast<int>((size - 14) * std::sin(t));
    const int y = top + size - static_cast<int>((size - 14) * std::cos(t));
    // The white fill clears the curve under the node before its frame is drawn.
    c.Fill(x - 4, y - 4, x + 4, y + 4, true);
    c.Frame(x - 4, y - 4, x + 4, y + 4, false);
  }

  const std::string_view line1 = "PXT  -  Grafik-Editor für Strichzeichnungen";
  const std::string_view line2 = "EGA  -  VGA  -  Hercules";
  const std::string_view line3 = "Befehle mit der linken Maustaste, Bild ansehen mit der rechten";
  c.Line(40, 282, 599, 282, false);
  c.Text((640 - Canvas::TextWidth(line1)) / 2, 292, line1, false);
  c.Text((640 - Canvas::TextWidth(line2)) / 2, 306, line2, false);
  c.Text((640 - Canvas::TextWidth(line3)) / 2, 320, line3, false);
  return bits;
}

}  // namespace pixtra::editor
