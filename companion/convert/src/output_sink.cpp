/*
 * Collects output in a buffer of 256 KiB and passes full buffers to a writer thread that starts
 * with the first handover. Two buffers change places: the caller fills buffer_ while the thread
 * writes spare_, and handed_ tells under mutex_ whose turn it is. A write error on the thread
 * reaches failed_ only once the caller waits for the thread or joins it. Close comes last and
 * turns the recorded state into a Status.
 */
#include "output_sink.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/safe_file.h"

namespace pixtra::convert {

namespace {
constexpr size_t kBufferSize = 1 << 18;
}

OutputSink::OutputSink(const std::filesystem::path& path, const std::atomic<bool>* cancel)
    : cancel_(cancel), buffer_(kBufferSize) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    failed_ = true;
    error_ = errno;
  }
}

OutputSink::~OutputSink() {
  StopWriter();
  if (file_) std::fclose(file_);
}

void OutputSink::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return handed_ > 0 || stop_; });
    // Looking at handed_ rather than stop_ means that a buffer handed over just before the stop is
    // still written.
    if (handed_ == 0) return;
    size_t n = handed_;
    // The write runs unlocked; handed_ stays above 0 until it is done, which keeps Flush from
    // swapping spare_ away.
    lock.unlock();
    bool ok = std::fwrite(spare_.data(), 1, n, file_) == n;
    const int err = errno;
    lock.lock();
    if (!ok) {
      writeFailed_ = true;
      if (error_ == 0) error_ = err;
    }
    handed_ = 0;
    changed_.notify_all();
  }
}

void OutputSink::WaitForWriter() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return handed_ == 0; });
  if (writeFailed_) failed_ = true;
}

void OutputSink::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  writer_.join();
  if (writeFailed_) failed_ = true;
}

void OutputSink::LongBytes(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (used_ == buffer_.size()) Flush();
    size_t k = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, p, k);
    used_ += k;
    p += k;
    n -= k;
  }
}

void OutputSink::Fixed(double v, int decimals) {
  if (!std::isfinite(v)) v = 0;
  char* p = reinterpret_cast<char*>(Room(64));
  auto r = std::to_chars(p, p + 64, v, std::chars_format::fixed, decimals);
  char* end = r.ptr;
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  // -0.001 with two decimals gives "-0.00", trimmed to "-0" above; the sign goes as well.
  if (end - p == 2 && p[0] == '-' && p[1] == '0') {
    p[0] = '0';
    end = p + 1;
  }
  used_ += end - p;
}

void OutputSink::Flush(bool waiting) {
  if (cancel_ && cancel_->load(std::memory_order_relaxed)) aborted_ = true;
  if (aborted_) failed_ = true;
  if (!failed_ && used_ > 0 && waiting && !writer_.joinable()) {
    // The caller waits for the bytes anyway (a file that fits one buffer,
    // a patch): written here, without starting the writer thread.
    if (std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
      failed_ = true;
      if (error_ == 0) error_ = errno;
    }
  } else if (!failed_ && used_ > 0) {
    WaitForWriter();
    if (!failed_) {
      std::swap(buffer_, spare_);
      // spare_ starts out empty, so the first swap leaves buffer_ without memory.
      if (buffer_.size() < spare_.size()) buffer_ = ByteBuffer(spare_.size());
      {
        std::lock_guard lock(mutex_);
        handed_ = used_;
      }
      if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
      changed_.notify_all();
    }
  }
  // Dropped bytes count too: position() keeps advancing after a failure, and the emptied buffer
  // lets LongBytes finish its loop.
  flushed_ += used_;
  used_ = 0;
}

void OutputSink::Patch(uint64_t offset, const void* data, size_t n) {
  if (offset >= flushed_) {
    if (offset + n <= flushed_ + used_) std::memcpy(buffer_.data() + (offset - flushed_), data, n);
    return;
  }
  // The thread must be idle before the seek, as both use the position of file_; going back to
  // SEEK_END lets later output continue at the end.
  Flush(true);
  WaitForWriter();
  if (failed_) return;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fwrite(data, 1, n, file_) != n || std::fseek(file_, 0, SEEK_END) != 0) {
    failed_ = true;
    if (error_ == 0) error_ = errno;
  }
}

Status OutputSink::Close() {
  if (!file_) return Status::Fail("Zieldatei kann nicht angelegt werden");
  Flush(true);
  StopWriter();
  const bool flushed = std::fflush(file_) == 0;
  int err = errno;
  const bool closed = std::fclose(file_) == 0;
  if (!closed) err = errno;
  // An earlier failure keeps its own errno.
  if (!(flushed && closed) && !failed_) {
    failed_ = true;
    error_ = err;
  }
  // Keeps the destructor from closing the file a second time.
  file_ = nullptr;
  if (aborted_) return Status::Fail("Abgebrochen");
  if (failed_) {
    return Status::Fail("Fehler beim Schreiben der Zieldatei" +
                        (error_ ? ": " + platform::SystemErrorPhrase(error_) : std::string()));
  }
  return {};
}

}  // namespace pixtra::convert
