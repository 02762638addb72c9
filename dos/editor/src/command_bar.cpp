/*
 * Draws the command bar as a one-bit picture and turns a mouse position on it into a command code.
 * The two field tables feed both halves: CommandBarPicture draws a button with its icon for each
 * entry, and HitTest looks up the same entries. Positive codes are commands, negative codes ask
 * for the help text of a label, and 0 means that nothing was hit. Label bands, row heights and the
 * status field are plain coordinates in both halves, so drawing and hit testing must be changed
 * together.
 */
#include "editor/command_bar.h"

#include <array>

#include "editor/canvas.h"

namespace pixtra::editor {

namespace {

// Left and right x, both inclusive, then the code that HitTest returns, DrawIcon draws and
// Editor::Dispatch runs. The fields divide up eight label cells, 69 pixels wide and 78 apart from
// x = 12: 168..180, 188..200 and 206..236 share the third cell. Codes follow no order along the
// row.
constexpr CommandField kRow1[] = {
    {12, 80, 1},    {90, 158, 2},   {168, 180, 4},  {188, 200, 5},  {206, 236, 24},
    {246, 278, 6},  {284, 314, 7},  {324, 356, 8},  {362, 392, 9},  {402, 434, 10},
    {440, 470, 11}, {480, 512, 26}, {518, 548, 12}, {558, 590, 13}, {596, 626, 23},
};
// Second row, in work-area x (the table's x' plus 12).
constexpr CommandField kRow2[] = {
    {12, 80, 14},   {90, 158, 15},  {168, 236, 16}, {246, 314, 17}, {324, 356, 18},
    {362, 392, 25}, {402, 470, 19}, {480, 548, 20}, {558, 626, 21},
};

// DrawLabels takes exactly eight words from each list. Their order must match the help texts,
// which are numbered 1 to 16 along the first row and then the second.
constexpr std::string_view kLabels1[] = {"Invertieren", "Anzeige", "Spiegeln", "Schneiden",
                                         "Bereich",     "Linien",  "Zoom",     "INFO"};
constexpr std::string_view kLabels2[] = {"Filter",  "Kontur", "Vektor",    "Packen",
                                         "Ansicht", "Laden",  "Speichern", "ENDE"};

// HitTest has the resulting rows as plain numbers, 24..47 and 74..97, so a change here must be
// repeated there.
constexpr int kRow1Top = 24, kRow2Top = 74, kButtonHeight = 24;

// Icons in black on the white button whose top-left is (x, y).
void DrawIcon(Canvas& c, int code, int x, int y, int w) {
  const int cx = x + w / 2, cy = y + kButtonHeight / 2;
  // Centres a text on the button; 4 is half the height of the 8-row font.
  auto text = [&](std::string_view t) { c.Text(cx - Canvas::TextWidth(t) / 2, cy - 4, t, false); };
  switch (code) {
    case 1:  // invert: a black and a white half, with a circle in each
      c.Fill(x + 6, y + 4, cx, y + 19, false);
      c.Frame(cx, y + 4, x + w - 7, y + 19, false);
      c.Disc(cx - 8, cy, 4, true);
      c.Disc(cx + 8, cy, 4, false);
      break;
    case 2:  // display section: a screen with a frame inside
      c.Frame(x + 8, y + 3, x + w - 9, y + 18, false);
      c.Frame(x + 9, y + 4, x + w - 10, y + 17, false);
      for (int i = x + 16; i < x + 34; i += 2) c.Set(i, y + 7, false), c.Set(i, y + 14, false);
      for (int j = y + 7; j <= y + 14; j += 2) c.Set(x + 16, j, false), c.Set(x + 34, j, false);
      c.Fill(cx - 6, y + 19, cx + 6, y + 20, false);
      break;
    case 4:
      text("y");
      break;
    case 5:
      text("x");
      break;
    case 24:  // rotate: an arc with an arrow head and n°
      c.Circle(cx, cy, 8, false);
      // Wipes the lower left of the circle to leave an open arc. The n has to be drawn after this,
      // since it stands partly in the wiped area.
      c.Fill(cx - 9, cy - 1, cx - 6, cy + 9, true);
      c.Line(cx + 8, cy, cx + 5, cy - 3, false);
      c.Line(cx + 8, cy, cx + 11, cy - 3, false);
      c.Text(cx - 7, cy - 3, "n", false);
      break;
    case 6:  // cut out: a dashed frame with the framed part kept (filled)
    case 7:  // remove: a dashed frame with the framed part gone and a cross
      for (int i = x + 5; i <= x + w - 6; i += 3) c.Set(i, y + 4, false), c.Set(i, y + 19, false);
      for (int j = y + 4; j <= y + 19; j += 3) c.Set(x + 5, j, false), c.Set(x + w - 6, j, false);
      // Both codes share the dashed frame above and differ in what stands inside it.
      if (code == 6) {
        c.Fill(x + 9, y + 8, x + w - 10, y + 15, false);
      } else {
        c.Line(x + 9, y + 8, x + w - 10, y + 15, false);
        c.Line(x + 9, y + 15, x + w - 10, y + 8, false);
      }
      break;
    case 8:  // move: a box and an arrow
      c.Frame(x + 4, y + 5, x + 13, y + 14, false);
      c.Line(x + 14, y + 16, x + w - 6, y + 16, false);
      c.Line(x + w - 6, y + 16, x + w - 10, y + 12, false);
      c.Line(x + w - 6, y + 16, x + w - 10, y + 20, false);
      break;
    case 9:  // copy: two overlapping boxes
      c.Frame(x + 5, y + 4, x + 17, y + 14, false);
      // Clears the overlap first, so that the second box appears to lie on top of the first.
      c.Fill(x + 12, y + 9, x + 25, y + 20, true);
      c.Frame(x + 12, y + 9, x + 25, y + 20, false);
      break;
    case 10:  // thicken: a thin and a thick line
      c.Line(x + 5, y + 18, x + 14, y + 5, false);
      for (int d = -2; d <= 2; ++d) c.Line(x + 17 + d, y + 18, x + 27 + d, y + 5, false);
      break;
    case 11:  // thin: a thick and a thin line
      for (int d = -2; d <= 2; ++d) c.Line(x + 6 + d, y + 18, x + 15 + d, y + 5, false);
      c.Line(x + 18, y + 18, x + 27, y + 5, false);
      break;
    case 26:  // pixel editor: a magnifier over a grid
    case 12:  // zoom: a magnifier with a plus
      if (code == 26) {
        for (int i = x + 3; i <= x + w - 4; i += 4) c.Line(i, y + 3, i, y + 20, false);
        for (int j = y + 3; j <= y + 20; j += 4) c.Line(x + 3, j, x + w - 4, j, false);
        // Clears the grid under the lens. Radius 7 reaches just past the outer ring of radius 6
        // drawn next.
        c.Disc(cx - 3, cy - 2, 7, true);
      }
      c.Circle(cx - 3, cy - 2, 6, false);
      c.Circle(cx - 3, cy - 2, 5, false);
      c.Line(cx + 2, cy + 3, cx + 8, cy + 9, false);
      c.Line(cx + 3, cy + 3, cx + 9, cy + 9, false);
      if (code == 12) {
        c.Line(cx - 6, cy - 2, cx, cy - 2, false);
        c.Line(cx - 3, cy - 5, cx - 3, cy + 1, false);
      }
      break;
    case 13:  // pixel information: i beside pixels
    case 23:  // vector information: i beside lines
      c.Text(x + 4, cy - 4, "i", false);
      c.Frame(x + 3, y + 5, x + 12, y + 18, false);
      if (code == 13) {
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i)
            if ((i + j) % 2 == 0)
              c.Fill(x + 15 + i * 5, y + 5 + j * 5, x + 18 + i * 5, y + 8 + j * 5, false);
      } else {
        c.Line(x + 15, y + 18, x + 22, y + 6, false);
        c.Line(x + 22, y + 6, x + 28, y + 14, false);
        c.Line(x + 15, y + 12, x + 28, y + 19, false);
      }
      break;
    case 14:  // filter: noise dots, an arrow, a clean blob
      // The remainders scatter the six dots in a fixed pattern: the offsets are (0,0), (7,5),
      // (14,10), (4,1), (11,6) and (1,11).
      for (int i = 0; i < 6; ++i) c.Set(x + 6 + (i * 7) % 17, y + 5 + (i * 5) % 14, false);
      c.Disc(x + 14, cy, 4, false);
      c.Line(cx - 4, cy, cx + 6, cy, false);
      c.Line(cx + 6, cy, cx + 3, cy - 3, false);
      c.Line(cx + 6, cy, cx + 3, cy + 3, false);
      c.Disc(x + w - 15, cy, 4, false);
      break;
    case 15: {  // contour: a filled and an outlined house
      auto house = [&](int hx, bool filled) {
        c.Line(hx, y + 11, hx + 9, y + 3, false);
        c.Line(hx + 9, y + 3, hx + 18, y + 11, false);
        if (filled) {
          c.Fill(hx + 2, y + 11, hx + 16, y + 20, false);
          // Fills the roof row by row, one pixel wider to each side per row: half width 1 at j =
          // 4, 8 at j = 11.
          for (int j = 4; j <= 11; ++j)
            c.Line(hx + 9 - (j - 3), y + j, hx + 9 + (j - 3), y + j, false);
        } else {
          c.Frame(hx + 2, y + 11, hx + 16, y + 20, false);
        }
      };
      house(x + 8, true);
      house(x + w - 27, false);
      break;
    }
    case 16:  // vectorise: pixel steps become a straight line
      // Five blocks, 4 wide and 3 high, each 4 to the right of and 3 above the one before, so they
      // touch at the corners.
      for (int i = 0; i < 5; ++i)
        c.Fill(x + 6 + i * 4, y + 17 - i * 3, x + 9 + i * 4, y + 19 - i * 3, false);
      c.Line(cx - 3, cy, cx + 5, cy, false);
      c.Line(cx + 5, cy, cx + 2, cy - 3, false);
      c.Line(cx + 5, cy, cx + 2, cy + 3, false);
      c.Line(x + w - 28, y + 19, x + w - 7, y + 4, false);
      c.Fill(x + w - 29, y + 18, x + w - 27, y + 20, false);
      c.Fill(x + w - 8, y + 3, x + w - 6, y + 5, false);
      break;
    case 17:  // pack: a zigzag becomes a smooth line
      // Even strokes rise from row 16 to row 8 and odd ones fall back, so each stroke starts where
      // the last one ended.
      for (int i = 0; i < 6; ++i)
        c.Line(x + 5 + i * 4, y + (i % 2 ? 8 : 16), x + 9 + i * 4, y + (i % 2 ? 16 : 8), false);
      c.Line(cx - 3, cy, cx + 5, cy, false);
      c.Line(cx + 5, cy, cx + 2, cy - 3, false);
      c.Line(cx + 5, cy, cx + 2, cy + 3, false);
      c.Line(x + w - 28, cy, x + w - 6, cy, false);
      break;
    case 18:  // show vectors: a polyline with node marks
      c.Line(x + 5, y + 18, x + 13, y + 6, false);
      c.Line(x + 13, y + 6, x + 20, y + 15, false);
      c.Line(x + 20, y + 15, x + 28, y + 5, false);
      c.Frame(x + 4, y + 17, x + 6, y + 19, false);
      c.Frame(x + 12, y + 5, x + 14, y + 7, false);
      c.Frame(x + 19, y + 14, x + 21, y + 16, false);
      c.Frame(x + 27, y + 4, x + 29, y + 6, false);
      break;
    case 25:  // rotate vectors: a line with a turning arrow
      c.Line(x + 6, y + 18, x + 24, y + 6, false);
      c.Circle(cx, cy, 9, false);
      // Leaves the upper half of the circle as an arc, but also wipes the lower part of the line,
      // which is why the same line is drawn again below.
      c.Fill(cx - 10, cy, cx + 10, cy + 10, true);
      c.Line(x + 6, y + 18, x + 24, y + 6, false);
      c.Line(cx + 9, cy, cx + 6, cy - 3, false);
      c.Line(cx + 9, cy, cx + 12, cy - 3, false);
      break;
    case 19:    // load: disk -> screen
    case 20: {  // save: screen -> disk
      auto disk = [&](int dx) {
        c.Frame(dx, y + 4, dx + 15, y + 19, false);
        c.Fill(dx + 4, y + 4, dx + 11, y + 9, false);
        c.Frame(dx + 3, y + 13, dx + 12, y + 19, false);
      };
      auto screen = [&](int sx) {
        c.Frame(sx, y + 4, sx + 17, y + 16, false);
        c.Frame(sx + 2, y + 6, sx + 15, y + 14, false);
        c.Fill(sx + 6, y + 18, sx + 11, y + 19, false);
      };
      // Both pictures keep the same margin. On a 69-pixel button the right-hand screen covers x +
      // 45..62; the disk is two pixels narrower, so it starts two further right and also ends at x
      // + 62.
      const int left = x + 6, right = x + w - 24;
      if (code == 19) {
        disk(left);
        screen(right);
      } else {
        screen(left);
        disk(right + 2);
      }
      c.Line(cx - 5, cy, cx + 4, cy, false);
      c.Line(cx + 4, cy, cx + 1, cy - 3, false);
      c.Line(cx + 4, cy, cx + 1, cy + 3, false);
      break;
    }
    case 21:
      // Drawn twice, one pixel apart, to make the letters bold.
      c.Text(cx - 16, cy - 4, "EXIT", false);
      c.Text(cx - 15, cy - 4, "EXIT", false);
      break;
    default:
      break;
  }
}

void DrawButton(Canvas& c, const CommandField& f, int top) {
  const int bottom = top + kButtonHeight - 1;
  // The white ground must come first, because the icons draw in black on it and use white to
  // erase.
  c.Fill(f.x1, top, f.x2, bottom, true);
  // Rounded corners.
  for (int x : {f.x1, f.x2})
    for (int y : {top, bottom}) c.Set(x, y, false);
  // Both edges belong to the button, hence the + 1: 12..80 is 69 pixels wide.
  DrawIcon(c, f.code, f.x1, top, f.x2 - f.x1 + 1);
}

// Draws one row of labels: a dotted band per cell with a black box in its middle for the white
// word. Letters are set 6 pixels apart. The longest word, Invertieren, has 11 letters and so 66
// pixels; tx becomes x1 + 1 and the box runs from x1 to x1 + 68, exactly the cell. A longer word
// would spill into the gap between the cells.
void DrawLabels(Canvas& c, std::span<const std::string_view> words, int top) {
  for (int k = 0; k < 8; ++k) {
    const int x1 = 12 + 78 * k, x2 = x1 + 68;
    c.Dots(x1, top, x2, top + 13);
    const std::string_view w = words[static_cast<size_t>(k)];
    const int width = Canvas::TextWidth(w, 1, 6);
    const int tx = x1 + (69 - width) / 2;
    c.Fill(tx - 1, top + 2, tx + width + 1, top + 11, false);
    c.Text(tx - 1, top + 3, w, true, 1, 6);
  }
}

}  // namespace

std::span<const CommandField> CommandRow1() { return kRow1; }
std::span<const CommandField> CommandRow2() { return kRow2; }

// Any row other than 1 gives the words of the second row.
std::span<const std::string_view> LabelWords(int row) {
  return row == 1 ? std::span<const std::string_view>(kLabels1)
                  : std::span<const std::string_view>(kLabels2);
}

// Returns a command code, a negated help number, or 0 for gaps and empty areas. The button rows
// are searched through their tables; labels are computed from the cell pitch.
int HitTest(int x, int y) {
  if (y >= 24 && y <= 47) {
    for (const CommandField& f : kRow1) {
      if (x >= f.x1 && x <= f.x2) return f.code;
    }
    return 0;
  }
  if (x < 12 || x > 627) return 0;
  const int xp = x - 12;
  if (y >= 74 && y <= 97) {
    for (const CommandField& f : kRow2) {
      if (x >= f.x1 && x <= f.x2) return f.code;
    }
    return 0;
  }
  // The remainder rejects the gap between cells and the quotient numbers the cell. For x = 100, xp
  // is 88: remainder 10, quotient 1, so the result is -2 here and -10 in the second label row. For
  // x = 85 the remainder is 73, a gap.
  if (y >= 7 && y <= 20) return xp % 78 <= 68 ? -(xp / 78 + 1) : 0;
  if (y >= 57 && y <= 70) return xp % 78 <= 68 ? -(xp / 78 + 9) : 0;
  // The display-mode field, in screen x 558..626. It has no table entry, so its code 22 exists
  // just here and in the editor.
  if (y >= 104 && y <= 111 && xp >= 546 && xp <= 614) return 22;
  return 0;
}

std::vector<uint8_t> CommandBarPicture() {
  // Zero bits are black, so whatever is not drawn below stays black.
  std::vector<uint8_t> bits(80 * kBarRows, 0);
  Canvas c(bits.data(), 80, kBarRows);
  DrawLabels(c, kLabels1, 7);
  DrawLabels(c, kLabels2, 57);
  for (const CommandField& f : kRow1) DrawButton(c, f, kRow1Top);
  for (const CommandField& f : kRow2) DrawButton(c, f, kRow2Top);
  // The dotted band of the status line with the display-mode field at its end.
  c.Dots(0, 102, 639, 113);
  c.Fill(556, 103, 628, 112, true);
  return bits;
}

}  // namespace pixtra::editor
