#pragma once
// The mouse driver of the emulated PC (interrupt 33h, services 0, 1, 2, 3, 4
// and 9). In graphics modes it draws its 16 x 16 cursor into video memory as
// a driver does: the screen mask ANDed, then the cursor mask XORed, the bytes
// below saved and put back when the cursor hides or moves.

#include <array>
#include <cstdint>
#include <vector>

#include "pc/memory.h"
#include "pc/video.h"

namespace pixtra::pc {

class Host;

struct CursorShape {
  std::array<uint16_t, 16> screenMask{};  // ANDed; bit 15 is the leftmost pixel
  std::array<uint16_t, 16> cursorMask{};  // then XORed
  int hotX = 0;
  int hotY = 0;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

struct MouseState {
  int x = 0;
  int y = 0;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right
};

class MouseDriver {
 public:
  MouseDriver(Memory& memory, VideoCard& video);

  void SetHost(Host* host) { host_ = host; }
  // Whether a mouse is attached at all (service 0 then answers "none").
  void SetPresent(bool present) { present_ = present; }

  // Service 0: reset; returns the presence flag and the number of buttons.
  struct ResetResult {
    bool present = false;
    int buttons = 0;
  };
  ResetResult Reset();
  void Show();  // service 1
  void Hide();  // service 2
  // Service 3: position and buttons, after the host delivered pending input.
  MouseState Poll();
  void SetPosition(int x, int y);            // service 4
  void SetCursor(const CursorShape& shape);  // service 9

  // Input from the presenter, in the driver's coordinates (the pixels of
  // the shown mode).
  void HostMove(int x, int y);
  void HostButtons(uint16_t buttons);

  MouseState State() const { return state_; }
  bool CursorVisible() const { return hideCount_ == 0; }

 private:
  struct Geometry {
    bool drawable = false;
    bool hercules = false;
    uint16_t segment = 0;
    int width = 640, height = 200, bytesPerRow = 80;
  };
  Geometry CurrentGeometry() const;
  uint32_t RowOffset(const Geometry& g, int y) const;
  void Clamp();
  void DrawCursor();
  void RestoreUnder();
  void MoveTo(int x, int y);

  Memory& memory_;
  VideoCard& video_;
  Host* host_ = nullptr;
  bool present_ = true;
  MouseState state_;
  int hideCount_ = -1;
  CursorShape shape_;
  // What the cursor covers: up to 16 rows of 3 bytes, where it was drawn.
  bool drawn_ = false;
  Geometry drawnGeometry_;
  int drawnLeft_ = 0, drawnTop_ = 0;
  std::array<uint8_t, 48> saved_{};
};

// The arrow a driver starts with.
CursorShape DefaultArrow();

}  // namespace pixtra::pc
