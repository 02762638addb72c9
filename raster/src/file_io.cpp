#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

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
  if (n == 0) return file_ != nullptr;
  return file_ && std::fread(dest, 1, n, file_) == n;
}

bool InputFile::Seek(uint64_t offset) {
  if (!file_ || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::optional<uint64_t> InputFile::Size() const {
  struct stat st {};
  if (!file_ || fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<uint64_t> InputFile::Remaining() const {
  auto size = Size();
  if (!size) return std::nullopt;
  off_t pos = ftello(file_);
  if (pos < 0) return std::nullopt;
  return static_cast<uint64_t>(pos) >= *size ? 0 : *size - static_cast<uint64_t>(pos);
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& requested) {
  Discard();
  if (requested.empty()) return false;
  // Through a symbolic link the file it names is replaced, not the link.
  std::string path = requested;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    path = resolved;
    std::free(resolved);
  }
  mode_t mode;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".tmpXXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    unlink(name.data());
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kStdioBuffer);
  target_ = path;
  temp_ = name.data();
  return true;
}

bool OutputFile::WriteAll(const void* src, size_t n) {
  if (n == 0) return file_ != nullptr;
  return file_ && std::fwrite(src, 1, n, file_) == n;
}

bool OutputFile::Commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void OutputFile::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace pixtra::raster
