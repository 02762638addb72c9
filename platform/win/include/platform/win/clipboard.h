#pragma once
// USER's clipboard on the system clipboard: monochrome bitmaps (CF_BITMAP)
// and text.

#include <optional>
#include <string>
#include <vector>

#include "platform/win/gdi.h"

namespace pixtra::win {

// A monochrome bitmap that owns its bits, in the layout of MonoBits
// (rows ((width + 15) / 16) × 2 bytes apart).
struct MonoBitmap {
  int width = 0, height = 0;
  size_t bytesPerRow = 0;
  std::vector<uint8_t> bits;
  MonoBits View() const { return {bits.data(), width, height, bytesPerRow}; }
};

// Puts the bitmap on the clipboard, replacing what was there.
void SetClipboardBitmap(const MonoBits& bitmap);
// The clipboard's picture as a monochrome bitmap (other pictures turned to
// black and white at mid grey); nothing when the clipboard holds none.
std::optional<MonoBitmap> GetClipboardBitmap();
bool ClipboardHasBitmap();

void SetClipboardText(const std::string& text);
std::optional<std::string> GetClipboardText();

}  // namespace pixtra::win
