/*
 * Converts dialog templates between a packed little-endian byte form and DialogTemplate, and
 * prints them as text. Encoding writes through Writer and decoding reads through Reader in the
 * same field order, so a change to one side needs the same change on the other. The item count and
 * the size of an item's extra data are single bytes, which limits both to 255. Either direction
 * gives nullopt instead of a partial result.
 */
#include "platform/win/dialog_template.h"

#include <array>
#include <string_view>

namespace pixtra::win {
namespace {

// The one-byte codes of the predefined classes.
constexpr std::array<std::string_view, 6> kPredefined = {"BUTTON",  "EDIT",      "STATIC",
                                                         "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// Wider numbers are built from narrower ones, low part first: U32(0x12345678) appends 78 56 34 12.
class Writer {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  // The zero marks the end, so a string with a zero byte inside would be read back cut short, and
  // the fields after it would shift.
  void Str(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    U8(0);
  }
  std::vector<uint8_t> bytes;
};

// A cursor over bytes it doesn't own, so the caller's buffer must outlive it. Reads return false
// when the data runs out; part of a value may be consumed by then, so the caller has to stop.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : bytes_(b) {}
  bool U8(uint8_t& v) {
    if (pos_ >= bytes_.size()) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t lo, hi;
    if (!U8(lo) || !U8(hi)) return false;
    v = static_cast<uint16_t>(lo | hi << 8);
    return true;
  }
  bool S16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    // Keeps the bit pattern: FFFF reads back as -1.
    v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t lo, hi;
    if (!U16(lo) || !U16(hi)) return false;
    v = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool Str(std::string& s) {
    s.clear();
    for (;;) {
      uint8_t c;
      if (!U8(c)) return false;
      if (c == 0) return true;
      s.push_back(static_cast<char>(c));
    }
  }
  bool Bytes(size_t n, std::vector<uint8_t>& out) {
    // Compares with what is left instead of adding n to pos_, which could overflow. pos_ never
    // passes the size, so the subtraction can't wrap.
    if (bytes_.size() - pos_ < n) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return true;
  }
  // Lets ReadItem tell a class code from a class name without consuming the name's first letter.
  bool Peek(uint8_t& v) const {
    if (pos_ >= bytes_.size()) return false;
    v = bytes_[pos_];
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

bool ReadItem(Reader& in, DialogItem& item) {
  if (!in.S16(item.x) || !in.S16(item.y) || !in.S16(item.cx) || !in.S16(item.cy) ||
      !in.U16(item.id) || !in.U32(item.style))
    return false;
  uint8_t first;
  if (!in.Peek(first)) return false;
  // A first byte of 0x80 or more is a predefined class: 0x80 is BUTTON, 0x85 COMBOBOX. Codes from
  // 0x86 up give an empty name and don't fail the decoding.
  if (first >= 0x80) {
    // Only peeked at so far; this moves past the code byte.
    in.U8(first);
    item.className =
        first - 0x80u < kPredefined.size() ? std::string(kPredefined[first - 0x80]) : std::string();
  } else if (!in.Str(item.className)) {
    return false;
  }
  uint8_t extraCount;
  return in.Str(item.text) && in.U8(extraCount) && in.Bytes(extraCount, item.extra);
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeDialogTemplate(const DialogTemplate& dialog) {
  // The count is stored in one byte, and a larger number would be cut to its low eight bits.
  if (dialog.items.size() > 255) return std::nullopt;
  Writer out;
  out.U32(dialog.style);
  out.U8(static_cast<uint8_t>(dialog.items.size()));
  for (int16_t v : {dialog.x, dialog.y, dialog.cx, dialog.cy}) out.U16(static_cast<uint16_t>(v));
  out.Str(dialog.menu);
  out.Str(dialog.className);
  out.Str(dialog.caption);
  // Size and face are in the data only when this style bit is set. The decoder tests the same bit,
  // or all later fields would be misread.
  if (dialog.style & kDsSetFont) {
    out.U16(dialog.pointSize);
    out.Str(dialog.face);
  }
  for (const DialogItem& item : dialog.items) {
    if (item.extra.size() > 255) return std::nullopt;
    for (int16_t v : {item.x, item.y, item.cx, item.cy}) out.U16(static_cast<uint16_t>(v));
    out.U16(item.id);
    out.U32(item.style);
    // The name is written out even for predefined classes, so a template that used code bytes
    // doesn't encode back to the same bytes.
    out.Str(item.className);
    out.Str(item.text);
    out.U8(static_cast<uint8_t>(item.extra.size()));
    out.bytes.insert(out.bytes.end(), item.extra.begin(), item.extra.end());
  }
  return out.bytes;
}

std::optional<DialogTemplate> DecodeDialogTemplate(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  DialogTemplate dialog;
  uint8_t count;
  // The || chain reads the fields in the order written and stops at the first that fails, so the
  // order of these conditions is the layout of the data.
  if (!in.U32(dialog.style) || !in.U8(count) || !in.S16(dialog.x) || !in.S16(dialog.y) ||
      !in.S16(dialog.cx) || !in.S16(dialog.cy) || !in.Str(dialog.menu) ||
      !in.Str(dialog.className) || !in.Str(dialog.caption))
    return std::nullopt;
  if ((dialog.style & kDsSetFont) && (!in.U16(dialog.pointSize) || !in.Str(dialog.face)))
    return std::nullopt;
  // The count comes from one byte, so even damaged data asks for at most 255 items.
  dialog.items.resize(count);
  for (DialogItem& item : dialog.items) {
    if (!ReadItem(in, item)) return std::nullopt;
  }
  return dialog;
}

// Switches back to decimal at the end, because std::hex stays in force on the stream.
std::ostream& operator<<(std::ostream& os, const DialogItem& item) {
  return os << item.className << " " << item.id << " \"" << item.text << "\" " << item.x << ","
            << item.y << " " << item.cx << "x" << item.cy << " style 0x" << std::hex << item.style
            << std::dec;
}

std::ostream& operator<<(std::ostream& os, const DialogTemplate& dialog) {
  os << "dialog \"" << dialog.caption << "\" " << dialog.x << "," << dialog.y << " " << dialog.cx
     << "x" << dialog.cy << " style 0x" << std::hex << dialog.style << std::dec << " {";
  for (const DialogItem& item : dialog.items) os << "\n  " << item;
  return os << "\n}";
}

}  // namespace pixtra::win
