/*
 * Wraps stdio streams for the codecs and reports failure by return value, leaving messages to the
 * caller. InputFile owns its stream and closes it on destruction. OutputFile hands everything to
 * file_ and discards on reopening and destruction, so a caller that gives up half-way just
 * returns; a finished file needs Commit.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixtra::raster {

namespace {

// Whole-image files are large; fewer, larger system calls.
constexpr size_t kStdioBuffer = 64 * 1024;

}  // namespace

InputFile::~InputFile() {
  if (file_) std::fclose(file_);
}

bool InputFile::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  // Has to come before the first read, since setvbuf is only valid on a stream not yet used.
  std::setvbuf(file_, nullptr, _IOFBF, kStdioBuffer);
  struct stat st {};
  // A directory opens on Linux but reads fail; refuse it here.
  if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

bool InputFile::ReadExactly(void* dest, size_t n) {
  // Lets a row without padding pass as a zero-byte read, provided the file is open.
  if (n == 0) return file_ != nullptr;
  return file_ && std::fread(dest, 1, n, file_) == n;
}

bool InputFile::Seek(uint64_t offset) {
  if (!file_ || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::optional<uint64_t> InputFile::Size() const {
  struct stat st {};
  // Only a regular file's st_size tells its length; for a pipe the result is empty, which
  // FileCanHold lets pass.
  if (!file_ || fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<uint64_t> InputFile::Remaining() const {
  auto size = Size();
  if (!size) return std::nullopt;
  off_t pos = ftello(file_);
  if (pos < 0) return std::nullopt;
  // Seeking past the end succeeds, so the position can exceed the size; size 100 and position 120
  // give 0 rather than a wrapped difference.
  return static_cast<uint64_t>(pos) >= *size ? 0 : *size - static_cast<uint64_t>(pos);
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path) {
  Discard();
  if (!file_.Open(path)) return false;
  std::FILE* f = file_.File();
  if (f) std::setvbuf(f, nullptr, _IOFBF, kStdioBuffer);
  return f != nullptr;
}

std::FILE* OutputFile::Get() { return file_.WritePath().empty() ? nullptr : file_.File(); }

bool OutputFile::WriteAll(const void* src, size_t n) {
  std::FILE* f = Get();
  if (n == 0) return f != nullptr;
  return f && std::fwrite(src, 1, n, f) == n;
}

bool OutputFile::Commit() { return file_.Commit(); }

void OutputFile::Discard() { file_.Discard(); }

}  // namespace pixtra::raster
