#pragma once
// Bounds-checked little-endian reads over a byte range; every read says whether
// it got its bytes, and a failed read leaves the cursor where it was.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pixtra::vectoriser {

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t offset() const { return offset_; }
  size_t remaining() const { return bytes_.size() - offset_; }
  bool AtEnd() const { return offset_ == bytes_.size(); }

  bool ReadU8(uint8_t& v) {
    if (remaining() < 1) return false;
    v = bytes_[offset_++];
    return true;
  }
  bool ReadU16(uint16_t& v) {
    if (remaining() < 2) return false;
    v = static_cast<uint16_t>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return true;
  }
  bool ReadI16(int16_t& v) {
    uint16_t u;
    if (!ReadU16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool ReadU32(uint32_t& v) {
    if (remaining() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{bytes_[offset_ + i]} << (8 * i);
    offset_ += 4;
    return true;
  }
  bool ReadI32(int32_t& v) {
    uint32_t u;
    if (!ReadU32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // A sub-cursor over the next n bytes, which are consumed.
  bool Take(size_t n, ByteCursor& sub) {
    if (remaining() < n) return false;
    sub = ByteCursor(bytes_.subspan(offset_, n));
    offset_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
};

}  // namespace pixtra::vectoriser
