#pragma once
// The keyboard of the emulated PC and its BIOS services (interrupt 16h): a
// key buffer of 16 strokes, each an ASCII code and a scan code (ASCII 0 for
// the extended keys: function and cursor keys).

#include <cstddef>
#include <cstdint>
#include <deque>

namespace pixtra::pc {

class Host;

struct KeyStroke {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Scan codes of the keys the presenters translate.
namespace scan {
inline constexpr uint8_t kEscape = 0x01, kBackspace = 0x0E, kEnter = 0x1C, kF1 = 0x3B, kHome = 0x47,
                         kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F,
                         kDown = 0x50, kPageDown = 0x51;
}

class Keyboard {
 public:
  static constexpr size_t kBufferSize = 16;

  void SetHost(Host* host) { host_ = host; }

  // Service 01h: true when a stroke waits (after the host delivered input).
  bool KeyAvailable();
  // Service 00h: waits for a stroke and takes it.
  KeyStroke ReadKey();

  // From the presenter; a full buffer drops the stroke, as the BIOS does.
  void HostKey(KeyStroke key);
  size_t Pending() const { return buffer_.size(); }

 private:
  Host* host_ = nullptr;
  std::deque<KeyStroke> buffer_;
};

// The stroke a character key gives (ASCII and the scan code of a US
// keyboard's key for it; the editor reads only the ASCII part of these).
KeyStroke CharacterKey(char c);

}  // namespace pixtra::pc
