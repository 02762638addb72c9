/*
 * Keeps a working copy of a DAT file that is changed in place and then put where the original was.
 * Create must succeed first, ReadAt and WriteAt then work on the copy, and Commit ends its use.
 * Transfers name their own offset, so no file position is shared between calls.
 */
#include "dat_work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace pixtra::skelett {

namespace {

// Repeats `transfer` (pread or pwrite) until all n bytes have moved; false on
// an error or at the end of the file.
template <typename Transfer, typename Byte>
bool TransferFully(Transfer transfer, int fd, uint64_t offset, Byte* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = transfer(fd, p, n, static_cast<off_t>(offset));
    // A signal came before any byte moved, so the same transfer is tried again.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<uint64_t>(done);
  }
  return true;
}

bool WriteFully(int fd, uint64_t offset, const void* src, std::size_t n) {
  return TransferFully(pwrite, fd, offset, static_cast<const uint8_t*>(src), n);
}

}  // namespace

bool ReadFully(int fd, uint64_t offset, void* dest, std::size_t n) {
  return TransferFully(pread, fd, offset, static_cast<uint8_t*>(dest), n);
}

bool DatWorkFile::Create(int originalFd, const std::string& originalPath) {
  std::FILE* f = output_.Open(originalPath, platform::ReplacementFile::Access::kRandomAccess)
                     ? output_.File()
                     : nullptr;
  if (!f) return false;
  // The descriptor still belongs to the stream in output_, so it is not closed here.
  fd_ = fileno(f);
  std::vector<uint8_t> block(1 << 16);
  uint64_t offset = 0;
  for (;;) {
    const ssize_t got = pread(originalFd, block.data(), block.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    // The end of the original is the normal way out; an empty file gives an empty copy.
    if (got == 0) break;
    if (!WriteFully(fd_, offset, block.data(), static_cast<std::size_t>(got))) return false;
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

bool DatWorkFile::ReadAt(uint64_t offset, void* dest, std::size_t n) const {
  return fd_ >= 0 && ReadFully(fd_, offset, dest, n);
}

bool DatWorkFile::WriteAt(uint64_t offset, const void* src, std::size_t n) const {
  return fd_ >= 0 && WriteFully(fd_, offset, src, n);
}

bool DatWorkFile::Commit() {
  if (fd_ < 0) return false;
  // Written by pwrite only: the stream holds nothing, the sync makes it durable.
  const bool flushed = fsync(fd_) == 0;
  // From here on ReadAt, WriteAt and a second Commit return false.
  fd_ = -1;
  return output_.Commit() && flushed;
}

}  // namespace pixtra::skelett
