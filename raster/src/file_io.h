#pragma once
// Files of one codec run. Input: a plain read-only file. Output: written to a
// temporary file beside the target and renamed over it only when the whole
// file was written, so a failed or cancelled save never replaces a good file
// (devices and FIFOs are written straight into).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/safe_file.h"

namespace pixtra::raster {

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool Open(const std::string& path);
  std::FILE* Get() const { return file_; }
  // True when all n bytes were read.
  bool ReadExactly(void* dest, size_t n);
  bool Seek(uint64_t offset);
  // Total length, or nothing when it cannot be told (a pipe).
  std::optional<uint64_t> Size() const;
  // Bytes from the current position to the end, when known.
  std::optional<uint64_t> Remaining() const;

 private:
  std::FILE* file_ = nullptr;
};

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();

  // Creates the temporary file in the target's directory; message() says why not.
  bool Open(const std::string& path);
  std::FILE* Get();
  bool WriteAll(const void* src, size_t n);
  // Closes and renames over the target; false when anything failed.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Discard();
  const std::string& message() const { return file_.message(); }

 private:
  platform::ReplacementFile file_;
};

}  // namespace pixtra::raster
