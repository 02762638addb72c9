/*
 * Emulates a DOS mouse driver that tracks position and buttons and paints the cursor straight into
 * the emulated video memory. Moves from the program and from the host both go through MoveTo,
 * which takes the old image off, clamps the new point to the current screen and draws again.
 * DrawCursor saves the bytes it covers and RestoreUnder puts them back, so the two must alternate,
 * and drawn_ holds them to that. hideCount_ decides visibility: 0 is shown, below 0 is hidden.
 */
#include "pc/mouse_driver.h"

#include <algorithm>

#include "pc/host.h"

namespace pixtra::pc {

// Bit 15 is the leftmost pixel. A cleared screen bit blackens its pixel and a set cursor bit then
// inverts it: row 1 with 0x1FFF and 0x4000 gives black, white, black and leaves the other 13
// pixels as they were.
CursorShape DefaultArrow() {
  CursorShape s;
  s.screenMask = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                  0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F};
  s.cursorMask = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                  0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
  return s;
}

MouseDriver::MouseDriver(Memory& memory, VideoCard& video)
    : memory_(memory), video_(video), shape_(DefaultArrow()) {}

MouseDriver::Geometry MouseDriver::CurrentGeometry() const {
  const DisplayFrame f = video_.Frame();
  Geometry g;
  switch (f.kind) {
    case DisplayFrame::Kind::Graphics:
      g = {true, false, f.segment, f.width, f.height, f.bytesPerRow};
      break;
    case DisplayFrame::Kind::HerculesGraphics:
      // The driver cannot read the Hercules ports back; it takes the screen
      // for graphics only when the program has put 6 into the BIOS mode byte.
      if (memory_.Byte(kBiosDataSegment, kBiosVideoMode) == 6)
        g = {true, true, f.segment, f.width, f.height, f.bytesPerRow};
      else
        g = {false, false, f.segment, 640, 200, 160};
      break;
    case DisplayFrame::Kind::Text:
      // Positions on a text screen count 8 by 8 units per cell, so 80 by 25 cells give 640 by 200.
      g = {false, false, f.segment, 640, 200, 160};
      break;
    case DisplayFrame::Kind::Blank:
      break;
  }
  return g;
}

uint32_t MouseDriver::RowOffset(const Geometry& g, int y) const {
  if (g.hercules) return static_cast<uint32_t>((y % 4) * 0x2000 + (y / 4) * g.bytesPerRow);
  return static_cast<uint32_t>(y * g.bytesPerRow);
}

MouseDriver::ResetResult MouseDriver::Reset() {
  if (!present_) return {};
  // After a mode change the saved bytes belong to the old screen.
  drawn_ = false;
  hideCount_ = -1;
  shape_ = DefaultArrow();
  const Geometry g = CurrentGeometry();
  state_.x = g.width / 2;
  state_.y = g.height / 2;
  return {true, 2};
}

void MouseDriver::Show() {
  // Surplus calls do not count above 0, so a single Hide still hides the cursor after several
  // Shows.
  if (hideCount_ < 0) ++hideCount_;
  if (hideCount_ == 0) DrawCursor();
}

void MouseDriver::Hide() {
  if (hideCount_ == 0) RestoreUnder();
  --hideCount_;
}

MouseState MouseDriver::Poll() {
  if (host_ != nullptr) host_->Pump();
  return state_;
}

void MouseDriver::SetPosition(int x, int y) { MoveTo(x, y); }

void MouseDriver::SetCursor(const CursorShape& shape) {
  const bool visible = hideCount_ == 0;
  // The old image has to go first, because DrawCursor returns at once while drawn_ is set.
  if (visible) RestoreUnder();
  shape_ = shape;
  if (visible) DrawCursor();
}

void MouseDriver::HostMove(int x, int y) { MoveTo(x, y); }

void MouseDriver::HostButtons(uint16_t buttons) { state_.buttons = buttons & 3; }

void MouseDriver::Clamp() {
  const Geometry g = CurrentGeometry();
  state_.x = std::clamp(state_.x, 0, g.width - 1);
  state_.y = std::clamp(state_.y, 0, g.height - 1);
}

void MouseDriver::MoveTo(int x, int y) {
  if (x == state_.x && y == state_.y) return;
  const bool visible = hideCount_ == 0;
  if (visible) RestoreUnder();
  state_.x = x;
  state_.y = y;
  Clamp();
  if (visible) DrawCursor();
}

void MouseDriver::DrawCursor() {
  const Geometry g = CurrentGeometry();
  if (!g.drawable || drawn_) return;
  const int left = state_.x - shape_.hotX;
  const int top = state_.y - shape_.hotY;
  drawn_ = true;
  // The program may change mode or page before the restore, so the geometry and corner are kept
  // with the saved bytes and RestoreUnder reaches the same addresses.
  drawnGeometry_ = g;
  drawnLeft_ = left;
  drawnTop_ = top;
  const int firstByte = left >> 3;  // arithmetic shift: floor also for negatives
  const int shift = left - firstByte * 8;
  for (int r = 0; r < 16; ++r) {
    const int y = top + r;
    // The masks of this row, spread over the three bytes the row touches.
    const uint32_t andBits =
        ~(static_cast<uint32_t>(static_cast<uint16_t>(~shape_.screenMask[r])) << (8 - shift));
    // Both masks sit in a 24-bit window that starts at firstByte. With left = 101, firstByte is 12
    // and shift is 5, so the masks move up by 3: screen mask 0x3FFF becomes the AND bytes F9 FF
    // FF, with ones outside the cursor so that neighbouring pixels survive.
    const uint32_t xorBits = static_cast<uint32_t>(shape_.cursorMask[r]) << (8 - shift);
    for (int b = 0; b < 3; ++b) {
      const int column = firstByte + b;
      uint8_t* slot = &saved_[static_cast<size_t>(r * 3 + b)];
      if (y < 0 || y >= g.height || column < 0 || column >= g.bytesPerRow) continue;
      const uint16_t offset =
          static_cast<uint16_t>(RowOffset(g, y) + static_cast<uint32_t>(column));
      const uint8_t old = memory_.Byte(g.segment, offset);
      *slot = old;
      const int bitShift = 8 * (2 - b);
      const auto andByte = static_cast<uint8_t>(andBits >> bitShift);
      const auto xorByte = static_cast<uint8_t>(xorBits >> bitShift);
      memory_.SetByte(g.segment, offset, static_cast<uint8_t>((old & andByte) ^ xorByte));
    }
  }
}

void MouseDriver::RestoreUnder() {
  if (!drawn_) return;
  drawn_ = false;
  const Geometry& g = drawnGeometry_;
  const int firstByte = drawnLeft_ >> 3;
  for (int r = 0; r < 16; ++r) {
    const int y = drawnTop_ + r;
    for (int b = 0; b < 3; ++b) {
      const int column = firstByte + b;
      // The same clipping as in DrawCursor, on the same geometry: the slots skipped there were not
      // filled and must not be written back.
      if (y < 0 || y >= g.height || column < 0 || column >= g.bytesPerRow) continue;
      const uint16_t offset =
          static_cast<uint16_t>(RowOffset(g, y) + static_cast<uint32_t>(column));
      memory_.SetByte(g.segment, offset, saved_[static_cast<size_t>(r * 3 + b)]);
    }
  }
}

}  // namespace pixtra::pc
