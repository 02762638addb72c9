/*
 * Builds the driver's cursor masks from character pictures and wraps the mouse so that its callers
 * work in coordinates 0 to 639 across. On a Hercules display Poll and SetPosition apply opposite
 * shifts of 40 pixels and must stay in step. The wrapper records whether the pointer is visible
 * and which coordinates were last drawn, which avoids repeated driver calls and repeated text.
 * Reset has to set both records back along with the driver.
 */
#include "editor/mouse.h"

#include <algorithm>
#include <cstdio>

namespace pixtra::editor {

namespace {

// Cursor pictures: 'X' black, 'o' white, '.' the screen shows through.
struct CursorArt {
  // The pixel of the picture that marks the pointer's position, counted from the top left.
  int hotX, hotY;
  // Sixteen strings of sixteen characters; a null first row marks a slot without a picture.
  const char* rows[16];
};

// clang-format off
constexpr CursorArt kArt[10] = {
    {0, 0, {}},  // 0: not used, the arrow stands in
    {0, 0, {  // 1: arrow
        "X...............", "XX..............", "XoX.............", "XooX............",
        "XoooX...........", "XooooX..........", "XoooooX.........", "XooooooX........",
        "XoooooooX.......", "XooooXXXXX......", "XooXooX.........", "XoX.XooX........",
        "XX..XooX........", "X....XooX.......", ".....XooX.......", "......XX........"}},
    {6, 1, {  // 2: framing pen, tip at the top
        "......X.........", "......X.........", ".....XoX........", ".....XoX........",
        "....XoooX.......", "....XoooX.......", "...XXoooXX......", "...XoXoXoX......",
        "...XoooooX......", "...XoooooX......", "...XoooooX......", "...XoooooX......",
        "...XoooooX......", "...XoooooX......", "...XXXXXXX......", "................"}},
    {2, 2, {  // 3: move and copy, arrow over a box
        "XXXX............", "XooX............", "XooooX..........", "XXooooX.........",
        "..XooooX........", "...XooooX.......", "....XooXXXXXXXX.", ".....XXXooooooX.",
        ".......XooooooX.", ".......XooooooX.", ".......XooooooX.", ".......XooooooX.",
        ".......XooooooX.", ".......XXXXXXXX.", "................", "................"}},
    {7, 7, {  // 4: hourglass
        "XXXXXXXXXXXXXXX.", "XoooooooooooooX.", ".XoooooooooooX..", ".XoXXXXXXXXXoX..",
        "..XoXXXXXXXoX...", "...XoXXXXXoX....", "....XoXXXoX.....", ".....XoXoX......",
        ".....XoooX......", "....XooXooX.....", "...XooooooooX...", "..XoooXXXoooX...",
        ".XooXXXXXXXooX..", ".XoXXXXXXXXXoX..", "XoooooooooooooX.", "XXXXXXXXXXXXXXX."}},
    {7, 5, {  // 5: zoom and rotate, magnifier
        "....XXXXXXX.....", "...XoooooooX....", "..XooXXXXXooX...", ".XooX.....XooX..",
        ".XoX.......XoX..", ".XoX.......XoX..", ".XoX.......XoX..", ".XooX.....XooX..",
        "..XooXXXXXooX...", "...XoooooooXoX..", "....XXXXXXXXooX.", "...........XooX.",
        "............XooX", ".............XoX", "..............X.", "................"}},
    {2, 2, {  // 6: cut, scissors with the blades at the top left
        "XX.........XX...", "XoX.......XoX...", ".XoX.....XoX....", "..XoX...XoX.....",
        "...XoX.XoX......", "....XoXoX.......", ".....XoX........", "....XoXoX.......",
        "...XoXXXoX......", ".XXoX...XoXX....", "XoooX...XoooX...", "XoXoX...XoXoX...",
        "XoooX...XoooX...", ".XXX.....XXX....", "................", "................"}},
    {0, 0, {}},  // 7: not used
    {7, 7, {  // 8: disk work, a diskette
        "XXXXXXXXXXXXXXX.", "XooXoooooooXooX.", "XooXoooooooXooX.", "XooXoooooooXooX.",
        "XooXXXXXXXXXooX.", "XoooooooooooooX.", "XoXXXXXXXXXXXoX.", "XoXoooooooooXoX.",
        "XoXoooooooooXoX.", "XoXoXXXXXXXoXoX.", "XoXoooooooooXoX.", "XoXoXXXXXXXoXoX.",
        "XoXoooooooooXoX.", "XoXoooooooooXoX.", "XoooooooooooooX.", "XXXXXXXXXXXXXXX."}},
    {0, 0, {}},  // 9: not used
};
// clang-format on

std::array<pc::CursorShape, 10> BuildShapes() {
  std::array<pc::CursorShape, 10> shapes{};
  for (int k = 0; k < 10; ++k) {
    const CursorArt& art = kArt[k].rows[0] ? kArt[k] : kArt[1];
    pc::CursorShape& s = shapes[static_cast<size_t>(k)];
    s.hotX = art.hotX;
    s.hotY = art.hotY;
    for (int r = 0; r < 16; ++r) {
      // The driver ANDs the screen with the first mask and XORs the second onto it, so these
      // starting values leave the screen unchanged.
      uint16_t screen = 0xFFFF, cursor = 0;
      for (int c = 0; c < 16; ++c) {
        // The leftmost character belongs to the highest bit. A row starting "XoX" followed by dots
        // gives screen mask 0x1FFF and cursor mask 0x4000.
        const uint16_t bit = static_cast<uint16_t>(0x8000 >> c);
        const char p = art.rows[r][c];
        if (p == 'X' || p == 'o') screen = static_cast<uint16_t>(screen & ~bit);
        if (p == 'o') cursor = static_cast<uint16_t>(cursor | bit);
      }
      s.screenMask[static_cast<size_t>(r)] = screen;
      s.cursorMask[static_cast<size_t>(r)] = cursor;
    }
  }
  return shapes;
}

}  // namespace

// The shapes are built at the first call and live until the program ends, so the reference stays
// valid. Numbers outside 0 to 9 give the arrow.
const pc::CursorShape& CursorShapeOf(int k) {
  static const std::array<pc::CursorShape, 10> shapes = BuildShapes();
  return shapes[static_cast<size_t>((k >= 0 && k < 10) ? k : 1)];
}

bool MouseLayer::Reset() {
  const pc::MouseDriver::ResetResult r = pc_.mouse.Reset();
  // No polled position is expected to equal -1, so the next Poll draws the coordinates afresh.
  shownX_ = shownY_ = -1;
  visible_ = false;
  return r.present;
}

// The mouse driver counts hide calls and needs as many shows to undo them. Passing on just real
// changes keeps that count from running away.
void MouseLayer::Show() {
  if (visible_) return;
  visible_ = true;
  pc_.mouse.Show();
}

void MouseLayer::Hide() {
  if (!visible_) return;
  visible_ = false;
  pc_.mouse.Hide();
}

MousePoll MouseLayer::Poll() {
  const pc::MouseState s = pc_.mouse.Poll();
  MousePoll p{s.x, s.y, s.buttons};
  // The 640 pixels are centred on a 720-pixel screen, with 40 left over at either side. A driver x
  // of 700 becomes 660, is limited to 639, and the pointer is set back to 679.
  if (driver_.Hercules()) {
    p.x -= 40;
    const int limited = std::clamp(p.x, 0, 639);
    if (limited != p.x) {
      p.x = limited;
      SetPosition(p.x, p.y);
    }
  }
  // Draws just after a change, as hiding the pointer and writing text at each poll would cost time
  // and flicker.
  if (coordinates_ && (p.x != shownX_ || p.y != shownY_)) {
    shownX_ = p.x;
    shownY_ = p.y;
    char text[32];
    // The remainders keep both numbers to three digits, so the text has a steady width and
    // overwrites the previous one.
    std::snprintf(text, sizeof text, "X:%3d  Y:%3d", p.x % 1000, p.y % 1000);
    // A hidden pointer stays hidden (the file selector uses it unseen).
    const PointerHidden hidden(*this);
    driver_.Text(67, 1, text);
  }
  return p;
}

// Takes the same coordinates that Poll returns and adds the Hercules margin itself; callers must
// not add it.
void MouseLayer::SetPosition(int x, int y) {
  pc_.mouse.SetPosition(driver_.Hercules() ? x + 40 : x, y);
}

void MouseLayer::SetCursor(int k) {
  cursor_ = k;
  pc_.mouse.SetCursor(CursorShapeOf(k));
}

}  // namespace pixtra::editor
