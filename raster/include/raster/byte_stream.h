#pragma once
// The buffered byte reader/writer of the raster codecs: one 8192-byte buffer
// over an open file. Reading past the end (or a failed read) gives -1; after
// a failed flush every put gives -1 until the next Begin.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pixtra::raster {

class ByteStream {
 public:
  static constexpr size_t kBufferSize = 8192;

  // Attaches to an open file at its current position; not owned.
  void Begin(std::FILE* file);

  // The next byte as 0..255, or -1 at the end of the data.
  int GetByte() {
    if (position_ >= count_ && !Refill()) return -1;
    return buffer_[position_++];
  }
  // Up to n bytes; returns how many were obtained.
  size_t GetBytes(uint8_t* dest, size_t n);

  // Appends b; returns b, or -1 once a flush has failed.
  int PutByte(uint8_t b) {
    if (count_ >= kBufferSize) Flush();
    if (failed_) return -1;
    buffer_[count_++] = b;
    return b;
  }
  // Returns the number stored before the first failure.
  size_t PutBytes(const uint8_t* src, size_t n);

  // Writes the buffered bytes; false when fewer were written (then the
  // failed mark stays until the next Begin).
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  bool Refill();

  std::FILE* file_ = nullptr;
  std::array<uint8_t, kBufferSize> buffer_{};
  size_t position_ = 0;  // next byte to read
  size_t count_ = 0;     // bytes held (read) or buffered (write)
  bool failed_ = false;
};

}  // namespace pixtra::raster
