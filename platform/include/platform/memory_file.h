#pragma once
// A file that lives only in memory: for handing data to code that reads
// files by name without putting anything on a disk. Gone when closed.

#include <cstdio>
#include <filesystem>

namespace pixtra::platform {

class MemoryFile {
 public:
  // Creates the file, empty; ok() says whether that worked.
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool ok() const { return stream_ != nullptr; }
  // The stream to write it through (read-write, at the start at first).
  std::FILE* stream() { return stream_; }
  // A name under which the file opens like any other while this object lives.
  std::filesystem::path path() const;

 private:
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
};

}  // namespace pixtra::platform
