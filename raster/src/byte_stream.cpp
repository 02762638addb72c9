/*
 * Moves bytes through one buffer whose position and count serve both directions: count_ is the
 * bytes loaded when reading and the bytes waiting when writing. Begin comes first, and loaded
 * bytes must not be left in the buffer when writing starts, or a flush would write them out.
 */
#include "raster/byte_stream.h"

#include <cstring>

namespace pixtra::raster {

void ByteStream::Begin(std::FILE* file) {
  file_ = file;
  position_ = 0;
  count_ = 0;
  failed_ = false;
}

bool ByteStream::Refill() {
  position_ = 0;
  count_ = file_ ? std::fread(buffer_.data(), 1, kBufferSize, file_) : 0;
  return count_ > 0;
}

size_t ByteStream::GetBytes(uint8_t* dest, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (position_ >= count_ && !Refill()) break;
    size_t take = std::min(n - got, count_ - position_);
    std::memcpy(dest + got, buffer_.data() + position_, take);
    position_ += take;
    got += take;
  }
  return got;
}

size_t ByteStream::PutBytes(const uint8_t* src, size_t n) {
  size_t put = 0;
  while (put < n) {
    if (count_ >= kBufferSize) Flush();
    if (failed_) break;
    size_t take = std::min(n - put, kBufferSize - count_);
    std::memcpy(buffer_.data() + count_, src + put, take);
    count_ += take;
    put += take;
  }
  return put;
}

bool ByteStream::Flush() {
  if (failed_) return false;
  size_t written = (file_ && count_) ? std::fwrite(buffer_.data(), 1, count_, file_) : 0;
  // A null file_ with bytes waiting also counts as a short write; failed_ then stays set until
  // Begin.
  if (written < count_) failed_ = true;
  count_ = 0;
  position_ = 0;
  return !failed_;
}

}  // namespace pixtra::raster
