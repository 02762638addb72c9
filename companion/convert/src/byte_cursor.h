/*
 * Walks a position through a borrowed byte span; the signed reads go through the unsigned ones,
 * and each failure ends in Fail(), so after one the value reads keep failing until a Seek goes
 * back.
 */
#pragma once
// Bounds-checked little-endian reading of outside bytes: every read says
// whether it got its bytes, and a failed read leaves the cursor at the end.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pixtra::convert {

class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t offset() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  bool Skip(size_t n) {
    // Compared with what is left, since pos_ + n could wrap round for a huge n and pass.
    if (n > remaining()) return Fail();
    pos_ += n;
    return true;
  }
  bool Seek(size_t offset) {
    // An offset equal to the size is allowed and means the end.
    if (offset > bytes_.size()) return Fail();
    pos_ = offset;
    return true;
  }
  bool U8(uint8_t& v) {
    if (remaining() < 1) return Fail();
    v = bytes_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (remaining() < 2) return Fail();
    // Bytes 34 12 give 0x1234.
    v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool I16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t& v) {
    if (remaining() < 4) return Fail();
    // Widened before shifting, as a top byte of 0x80 or more would overflow a signed int.
    v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 |
        uint32_t(bytes_[pos_ + 2]) << 16 | uint32_t(bytes_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }

 private:
  bool Fail() {
    pos_ = bytes_.size();
    return false;
  }
  // Not owned: the bytes must outlive the cursor.
  std::span<const uint8_t> bytes_;
  // Stays at or below bytes_.size(), so remaining() cannot wrap.
  size_t pos_ = 0;
};

}  // namespace pixtra::convert
