#pragma once
// Hands a fuzz input to a raster reader as a file: an anonymous in-memory
// file, named through /proc/self/fd, so no disk is touched.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "raster/raster_codecs.h"
#include "raster/raster_desc.h"

namespace pixtra::fuzz {

class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) {
    fd_ = memfd_create("raster-fuzz", 0);
    if (fd_ < 0) std::abort();
    for (size_t done = 0; done < size;) {
      ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// What every successful read must give: a size within the image limits and
// exactly the bits the descriptor announces; a failed read a message and no
// bits.
inline void CheckRead(bool ok, const raster::RasterState& state, const raster::RasterDesc& d) {
  if (ok) {
    if (d.width < 0 || d.height < 0 || d.width > raster::kMaxImageSide ||
        d.height > raster::kMaxImageSide || d.bytesPerRow != raster::BytesPerRowFor(d.width) ||
        d.bits.size() != d.imageSize ||
        d.imageSize != static_cast<uint32_t>(d.bytesPerRow) * static_cast<uint32_t>(d.height)) {
      std::abort();
    }
  } else if (state.lastRasterMessage.empty() || !d.bits.empty()) {
    std::abort();
  }
}

inline int FuzzReader(raster::RasterReadFn read, const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  raster::RasterState state;
  raster::RasterDesc desc;
  const bool ok = read(state, file.Path(), desc);
  CheckRead(ok, state, desc);
  return 0;
}

}  // namespace pixtra::fuzz
