#pragma once
// Buffered little-endian and text output to one file, with the abort check
// of the conversion: every flush asks the cancel flag, and once a write has
// failed or the user aborted, everything after is dropped and Close reports it.
// A full buffer goes to the file on a writer thread of its own while the
// formats fill the other buffer: the kernel's copying of a large output
// would otherwise be a good part of a conversion's time.

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/result.h"

namespace pixtra::convert {

// Bytes that are always written before they are read: not zeroed, so a
// short output touches only the pages it fills.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(size_t size)
      : bytes_(std::make_unique_for_overwrite<uint8_t[]>(size)), size_(size) {}
  uint8_t* data() { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

class OutputSink {
 public:
  OutputSink(const std::filesystem::path& path, const std::atomic<bool>* cancel);
  ~OutputSink();
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  bool failed() const { return failed_; }
  // Position in bytes from the start of the file.
  uint64_t position() const { return flushed_ + used_; }

  void Bytes(const void* data, size_t n) {
    if (n <= buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, data, n);
      used_ += n;
    } else {
      LongBytes(data, n);
    }
  }
  void U8(uint8_t v) {
    Room(1)[0] = v;
    used_ += 1;
  }
  void U16(uint16_t v) {
    uint8_t* p = Room(2);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    used_ += 2;
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    uint8_t* p = Room(4);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    used_ += 4;
  }
  void Text(std::string_view s) { Bytes(s.data(), s.size()); }
  void Char(char c) { U8(static_cast<uint8_t>(c)); }
  void Int(int64_t v) {
    char* p = reinterpret_cast<char*>(Room(24));
    used_ += std::to_chars(p, p + 24, v).ptr - p;
  }
  // A real with at most `decimals` places, trailing zeros dropped.
  void Fixed(double v, int decimals);

  // For formatters that write in place: room for `n` bytes (n at most
  // 4096), then Advance by as many as were written.
  char* Reserve(size_t n) { return reinterpret_cast<char*>(Room(n)); }
  void Advance(size_t n) { used_ += n; }

  // Rewrites bytes already written at `offset` (a header patched at the end).
  void Patch(uint64_t offset, const void* data, size_t n);

  // Flushes and closes; the failure names the file or the abort.
  Status Close();

 private:
  uint8_t* Room(size_t n) {
    if (used_ + n > buffer_.size()) Flush();
    return buffer_.data() + used_;
  }
  // Hands the buffer to the writer thread; with `waiting` (the caller waits
  // for the bytes to be written) and no writer started yet, writes it itself.
  void Flush(bool waiting = false);
  void LongBytes(const void* data, size_t n);
  // Waits until the writer thread has written what it was handed.
  void WaitForWriter();
  void StopWriter();
  void WriterLoop();

  std::FILE* file_ = nullptr;
  const std::atomic<bool>* cancel_;
  ByteBuffer buffer_;
  ByteBuffer spare_;  // the writer thread's while handed_ > 0
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t handed_ = 0;         // bytes of spare_ to write; guarded by mutex_
  bool writeFailed_ = false;  // guarded by mutex_
  int error_ = 0;             // errno of the first failure; guarded by mutex_ while writing
  bool stop_ = false;         // guarded by mutex_
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  bool failed_ = false;
  bool aborted_ = false;
};

}  // namespace pixtra::convert
