#pragma once
// The first megabyte of the emulated PC: interrupt vectors, the BIOS data
// area, video memory (A000h..BFFFh) and the ROM with its fonts, as one byte
// array addressed by segment and offset.

#include <cstdint>
#include <span>
#include <vector>

namespace pixtra::pc {

// Linear address of segment:offset (wraps at 1 MB as a real-mode PC does
// without the A20 line).
constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
}

struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
  friend bool operator==(const FarPointer&, const FarPointer&) = default;
};

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;

  Memory() : bytes_(kSize, 0) {}

  uint8_t Byte(uint16_t segment, uint16_t offset) const { return bytes_[Linear(segment, offset)]; }
  void SetByte(uint16_t segment, uint16_t offset, uint8_t v) {
    bytes_[Linear(segment, offset)] = v;
  }
  uint16_t Word(uint16_t segment, uint16_t offset) const;
  void SetWord(uint16_t segment, uint16_t offset, uint16_t v);

  // Interrupt vector n (0000:4n).
  FarPointer Vector(uint8_t n) const;
  void SetVector(uint8_t n, FarPointer p);

  // `length` bytes from segment:offset; the range must not pass 1 MB.
  std::span<uint8_t> Span(uint16_t segment, uint16_t offset, uint32_t length);
  std::span<const uint8_t> Span(uint16_t segment, uint16_t offset, uint32_t length) const;

 private:
  std::vector<uint8_t> bytes_;
};

// Fixed places of the BIOS data area and the ROM.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kBiosEquipmentWord = 0x0010;
inline constexpr uint16_t kBiosVideoMode = 0x0049;
inline constexpr uint16_t kBiosActivePage = 0x0062;
inline constexpr FarPointer kRomFont{0xF000, 0xFA6E};    // characters 0..127
inline constexpr FarPointer kUpperFont{0xC000, 0x1000};  // 128..255, in the video ROM

}  // namespace pixtra::pc
