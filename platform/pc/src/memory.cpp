/*
 * Reads and writes the PC's memory by segment and offset, with words stored low byte first.
 */
#include "pc/memory.h"

#include <cassert>

namespace pixtra::pc {

uint16_t Memory::Word(uint16_t segment, uint16_t offset) const {
  // The offset wraps within its segment: a word at FFFFh takes its high byte from offset 0.
  return static_cast<uint16_t>(Byte(segment, offset) |
                               (Byte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void Memory::SetWord(uint16_t segment, uint16_t offset, uint16_t v) {
  SetByte(segment, offset, static_cast<uint8_t>(v & 0xFF));
  SetByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
}

FarPointer Memory::Vector(uint8_t n) const {
  // Each vector takes four bytes in segment 0, offset before segment: vector 10h lies at 40h and
  // 42h.
  const uint16_t at = static_cast<uint16_t>(n * 4);
  return {Word(0, static_cast<uint16_t>(at + 2)), Word(0, at)};
}

void Memory::SetVector(uint8_t n, FarPointer p) {
  const uint16_t at = static_cast<uint16_t>(n * 4);
  SetWord(0, at, p.offset);
  SetWord(0, static_cast<uint16_t>(at + 2), p.segment);
}

std::span<uint8_t> Memory::Span(uint16_t segment, uint16_t offset, uint32_t length) {
  const uint32_t start = Linear(segment, offset);
  // A span is contiguous and does not wrap at the segment end, so it must fit below kSize; assert
  // checks this only in builds without NDEBUG.
  assert(start + length <= kSize);
  return {bytes_.data() + start, length};
}

std::span<const uint8_t> Memory::Span(uint16_t segment, uint16_t offset, uint32_t length) const {
  const uint32_t start = Linear(segment, offset);
  assert(start + length <= kSize);
  return {bytes_.data() + start, length};
}

}  // namespace pixtra::pc
