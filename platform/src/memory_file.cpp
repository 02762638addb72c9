/*
 * Keeps an unnamed file in memory behind two descriptors: the stream owns a duplicate and fd_
 * serves path(), so each is closed on its own.
 */
#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace pixtra::platform {

MemoryFile::MemoryFile() {
  fd_ = ::memfd_create("pixtra", MFD_CLOEXEC);
  if (fd_ < 0) return;
  const int own = ::dup(fd_);
  if (own < 0) return;
  stream_ = ::fdopen(own, "w+b");
  if (!stream_) ::close(own);
}

MemoryFile::~MemoryFile() {
  if (stream_) std::fclose(stream_);
  if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path MemoryFile::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace pixtra::platform
