#pragma once
// Dialog templates in the Windows 3.x binary layout, the form in which the
// program's dialog resources are compiled in and read back.
//
// Header: style (32 bits), item count (8 bits), x, y, cx, cy (16 bits each),
// menu name, class name and caption (zero-ended strings), and, with
// DS_SETFONT in the style, a point size (16 bits) and a face name. Each item:
// x, y, cx, cy, identifier (16 bits each), style (32 bits), class (a
// zero-ended name, or one byte 0x80..0x85 for a predefined class), text
// (zero-ended), then a count byte and that many extra bytes. Little-endian.

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace pixtra::win {

inline constexpr uint32_t kDsSetFont = 0x40;

struct DialogItem {
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint16_t id = 0;
  uint32_t style = 0;
  std::string className;  // predefined classes by name: "BUTTON", "EDIT", "STATIC", ...
  std::string text;
  std::vector<uint8_t> extra;
  friend bool operator==(const DialogItem&, const DialogItem&) = default;
};

struct DialogTemplate {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string menu, className, caption;
  uint16_t pointSize = 0;  // with DS_SETFONT only
  std::string face;
  std::vector<DialogItem> items;
  friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;
};

std::ostream& operator<<(std::ostream& os, const DialogItem& item);
std::ostream& operator<<(std::ostream& os, const DialogTemplate& dialog);

// The template's bytes; nothing when it has more than 255 items or an
// item carries more than 255 extra bytes, which the layout cannot hold.
std::optional<std::vector<uint8_t>> EncodeDialogTemplate(const DialogTemplate& dialog);

// Reads a template; nothing when the bytes end early.
std::optional<DialogTemplate> DecodeDialogTemplate(std::span<const uint8_t> bytes);

}  // namespace pixtra::win
