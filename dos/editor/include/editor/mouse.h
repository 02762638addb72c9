#pragma once
// The editor's mouse layer over the mouse driver: the 640-pixel work area
// (on Hercules centred on the 720-pixel screen), the ten cursor shapes and
// the coordinate display.

#include <array>

#include "editor/driver.h"
#include "pc/pc.h"

namespace pixtra::editor {

// Cursor roles (shapes 0, 7 and 9 are not used).
enum Cursor : int {
  kArrowCursor = 1,
  kFrameCursor = 2,
  kMoveCursor = 3,
  kBusyCursor = 4,
  kZoomCursor = 5,
  kCutCursor = 6,
  kDiskCursor = 8,
};
const pc::CursorShape& CursorShapeOf(int k);

struct MousePoll {
  int x = 0;
  int y = 0;
  int buttons = 0;  // bit 0 left, bit 1 right
};

class MouseLayer {
 public:
  MouseLayer(pc::Pc& pc, GraphicsDriver& driver) : pc_(pc), driver_(driver) {}

  // Service 0: true when a mouse answers.
  bool Reset();
  // The pointer on or off; not counted, so a Hide too many never leaves
  // it off after the next Show.
  void Show();
  void Hide();
  bool Visible() const { return visible_; }
  // Position in the work area and the buttons; prints the position when
  // the coordinate display is on and it changed.
  MousePoll Poll();
  void SetPosition(int x, int y);
  void SetCursor(int k);
  int CurrentCursor() const { return cursor_; }

  void SetCoordinateDisplay(bool on) { coordinates_ = on; }
  bool CoordinateDisplay() const { return coordinates_; }

 private:
  pc::Pc& pc_;
  GraphicsDriver& driver_;
  int cursor_ = 1;
  bool coordinates_ = false;
  bool visible_ = false;
  int shownX_ = -1, shownY_ = -1;
};

// Keeps the pointer off the screen while something is drawn, and shows it
// again only if it was shown: a message drawn while the pointer is hidden
// (during start-up, in the file selector) must not bring it back, or the
// bytes it saves are those of the screen before the next drawing.
class PointerHidden {
 public:
  explicit PointerHidden(MouseLayer& mouse) : mouse_(mouse), shown_(mouse.Visible()) {
    mouse_.Hide();
  }
  ~PointerHidden() {
    if (shown_) mouse_.Show();
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  MouseLayer& mouse_;
  bool shown_;
};

}  // namespace pixtra::editor
