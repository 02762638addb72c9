#pragma once
// A working copy of a file in the same directory: made as a byte copy of
// the original, changed in place, then renamed over the original. Dropped
// without Commit it is removed, and the original stays as it was, so an
// error in the middle of a run never leaves a half-thinned file behind.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/safe_file.h"

namespace pixtra::skelett {

class DatWorkFile {
 public:
  DatWorkFile() = default;
  DatWorkFile(const DatWorkFile&) = delete;
  DatWorkFile& operator=(const DatWorkFile&) = delete;
  // Removes the working copy unless Commit succeeded.
  ~DatWorkFile() = default;

  // Copies the open file `originalFd` (the file `originalPath`) to a new
  // file beside it with the same mode. False with message() when that fails.
  bool Create(int originalFd, const std::string& originalPath);
  // Reads or writes exactly n bytes at offset; false otherwise.
  bool ReadAt(uint64_t offset, void* dest, std::size_t n) const;
  bool WriteAt(uint64_t offset, const void* src, std::size_t n) const;
  // Flushes, closes and renames over the original.
  bool Commit();
  const std::string& message() const { return output_.message(); }

 private:
  platform::ReplacementFile output_;
  int fd_ = -1;
};

// Reads exactly n bytes at offset from fd.
bool ReadFully(int fd, uint64_t offset, void* dest, std::size_t n);

}  // namespace pixtra::skelett
