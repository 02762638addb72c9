/*
 * Draws text as line strokes with a small built-in vector font. DrawText looks up the stroke
 * string of a character, scales its grid points to the wanted height and passes each stroke to
 * DrawPolyline, then moves on by 6 grid units. TextWidth computes the extent from the same
 * spacing, so the two must change together.
 */
#include <cctype>
#include <string_view>

#include "app/sample_drawings.h"

namespace pixtra::sample {

namespace {

// Glyphs on a 4 x 6 grid, y downwards from the top of the capitals. A glyph
// is strokes separated by '|'; a stroke is points "xy" separated by blanks.
struct Glyph {
  char c;
  const char* strokes;
};

// The arms of X start at its centre 23, which keeps the crossing one pixel thick. The tail of Q
// ends at row 7, one unit below the nominal height.
constexpr Glyph kGlyphs[] = {
    {'A', "06 02 20 42 46|03 43"},
    {'B', "06 00 30 41 42 33 03|33 44 45 36 06"},
    {'C', "41 30 10 01 05 16 36 45"},
    {'D', "00 20 42 44 26 06 00"},
    {'E', "40 00 06 46|03 33"},
    {'F', "40 00 06|03 33"},
    {'G', "41 30 10 01 05 16 36 45 43 23"},
    {'H', "00 06|40 46|03 43"},
    {'I', "10 30|20 26|16 36"},
    {'J', "40 45 36 16 05"},
    {'K', "00 06|40 03|12 46"},
    {'L', "00 06 46"},
    {'M', "06 00 23 40 46"},
    {'N', "06 00 46 40"},
    {'O', "10 30 41 45 36 16 05 01 10"},
    {'P', "06 00 30 41 42 33 03"},
    {'Q', "10 30 41 45 36 16 05 01 10|36 47"},
    {'R', "06 00 30 41 42 33 03|23 46"},
    {'S', "41 30 10 01 02 13 33 44 45 36 16 05"},
    {'T', "00 40|20 26"},
    {'U', "00 05 16 36 45 40"},
    {'V', "00 15 26 35 40"},
    {'W', "00 16 23 36 40"},
    {'X', "23 00|23 40|23 06|23 46"},
    {'Y', "00 23 40|23 26"},
    {'Z', "00 40 06 46"},
    {'0', "10 30 41 45 36 16 05 01 10"},
    {'1', "11 20 26|16 36"},
    {'2', "01 10 30 41 42 06 46"},
    {'3', "01 10 30 41 42 33 23|33 44 45 36 16 05"},
    {'4', "36 30 04 44"},
    {'5', "40 00 03 33 44 45 36 06"},
    {'6', "41 30 10 01 05 16 36 45 44 33 03"},
    {'7', "00 40 26"},
    {'8', "10 30 41 42 33 13 02 01 10|13 04 05 16 36 45 44 33"},
    {'9', "43 13 02 01 10 30 41 45 36 16 05"},
    {'-', "13 33"},
    {'+', "03 43|21 25"},
    {'=', "02 42|04 44"},
    {'/', "06 40"},
    {'.', "16 26"},
    {':', "12 22|15 25"},
};

const char* Strokes(char c) {
  // toupper is undefined for negative values other than EOF, hence the cast.
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return g.strokes;
  }
  return "";
}

}  // namespace

double TextWidth(double height, std::string_view text) {
  if (text.empty()) return 0;
  double unit = height / 6;
  // The last glyph has no 2-unit gap after it: "AB" at height 12 gives 2 * (12 - 2) = 20.
  return unit * (6.0 * static_cast<double>(text.size()) - 2.0);
}

void DrawText(SampleCanvas& canvas, Point topLeft, double height, std::string_view text,
              double width) {
  const double unit = height / 6;
  double x0 = topLeft.x;
  for (char c : text) {
    std::vector<Point> stroke;
    for (const char* s = Strokes(c);; ++s) {
      if (*s >= '0' && *s <= '9' && s[1] >= '0' && s[1] <= '9') {
        stroke.push_back({x0 + (s[0] - '0') * unit, topLeft.y + (s[1] - '0') * unit});
        // A point takes two characters, one skipped here and one by the loop; blanks match neither
        // branch.
        ++s;
      } else if (*s == '|' || *s == '\0') {
        DrawPolyline(canvas, stroke, width);
        stroke.clear();
        // The terminator also closes the last stroke, so the loop ends only after drawing it.
        if (*s == '\0') break;
      }
    }
    x0 += 6 * unit;
  }
}

}  // namespace pixtra::sample
