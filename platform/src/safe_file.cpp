#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pixtra::platform {

namespace {

// Long enough to tell whose temporary file it is, short enough that a target
// name of 250 bytes still leaves room for the suffix in a 255-byte name.
constexpr size_t kTemporaryStem = 32;
// mkostemp needs the six X at the end and overwrites them. With the stem, the name is at most 32 +
// 10 = 42 bytes long.
constexpr char kTemporarySuffix[] = ".tmpXXXXXX";

mode_t CreationMode() {
  // Read without a lasting change: umask has no read-only form.
  const mode_t mask = ::umask(077);
  ::umask(mask);
  // Needed because mkostemp creates files with 0600; a mask of 022 gives the usual 0644.
  return 0666 & ~mask;
}

// Null means the kind can be written: a regular file, a character device or a FIFO.
const char* KindPhrase(mode_t mode) {
  if (S_ISDIR(mode)) return "ist ein Verzeichnis";
  if (S_ISSOCK(mode)) return "ist ein Socket";
  if (S_ISBLK(mode)) return "ist ein Blockgeraet";
  if (S_ISLNK(mode)) return "ist ein symbolischer Verweis";
  if (!S_ISREG(mode) && !S_ISCHR(mode) && !S_ISFIFO(mode)) return "ist keine gewoehnliche Datei";
  return nullptr;
}

std::string ErrnoPhrase(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "kein Platz mehr auf dem Datentraeger";
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case ENOENT:
      return "Verzeichnis existiert nicht";
    case ENOTDIR:
      return "ein Teil des Pfades ist kein Verzeichnis";
    case EROFS:
      return "Dateisystem nur lesbar";
    case EISDIR:
      return "ist ein Verzeichnis";
    case ENAMETOOLONG:
      return "Name zu lang";
    case ELOOP:
      return "ist ein symbolischer Verweis";
    case ENXIO:
      return "niemand liest aus der FIFO";
    case EIO:
      return "Ein-/Ausgabefehler";
    default:
      return std::strerror(err);
  }
}

// The name under which the process opens its descriptor `fd` again.
std::string ProcessFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A name beside `file` for a moment, unlikely to be taken; callers retry on EEXIST.
std::string PassingName(const std::filesystem::path& file) {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
    static uint64_t counter = 0;
    bits = uint64_t(::getpid()) * 0x9E3779B97F4A7C15u + ++counter * 0xBF58476D1CE4E5B9u;
  }
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix = ".tmp";
  for (int i = 0; i < 6; ++i, bits /= 36) suffix += kDigits[bits % 36];
  return (file.parent_path() / (file.filename().string().substr(0, kTemporaryStem) + suffix))
      .string();
}

bool WriteAllTo(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure too, or the loop might never end.
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Work files must be plain files: a device or FIFO under the name is refused too.
std::string WorkFileReason(const std::filesystem::path& path, int err) {
  struct stat st {};
  if (err != ELOOP && ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) ? KindPhrase(st.st_mode)
                                                      : "ist keine gewoehnliche Datei";
  }
  return ErrnoPhrase(err);
}

}  // namespace

std::string SystemErrorPhrase(int err) { return ErrnoPhrase(err); }

// What stands at the path explains more than the error number, so it is looked at first. For a
// link, the second call refills st with the link's target, whose kind is then judged.
std::string WriteFailureReason(const std::filesystem::path& path, int err) {
  if (err == ELOOP) return ErrnoPhrase(err);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
      return "symbolischer Verweis ins Leere";
    }
    if (const char* kind = KindPhrase(st.st_mode)) return kind;
  }
  return ErrnoPhrase(err);
}

namespace {
bool gUnnamedFiles = true;
}  // namespace

void ReplacementFile::UseUnnamedFiles(bool use) { gUnnamedFiles = use; }

ReplacementFile::~ReplacementFile() { Discard(); }

// Returns false so that callers can report and leave in one statement.
bool ReplacementFile::Fail(const std::string& what, int err) {
  message_ = what + ": " + WriteFailureReason(target_, err);
  return false;
}

bool ReplacementFile::Open(const std::filesystem::path& target, Access access) {
  Discard();
  target_ = target;
  access_ = access;
  message_.clear();
  if (target.empty() || !target.has_filename()) {
    message_ = target.string() + ": kein Dateiname";
    return false;
  }
  struct stat st {};
  // A link someone else planted is not followed (we may be root; it may name
  // any file): only links of our own or of the system's.
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() &&
      st.st_uid != 0) {
    message_ = target.string() + ": symbolischer Verweis eines anderen Benutzers";
    return false;
  }
  std::filesystem::path file = target;
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists) {
    if (errno != ENOENT) return Fail(target.string(), errno);
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0) {
      message_ = target.string() + ": symbolischer Verweis ins Leere";
      return false;
    }
  } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    stream_ = true;
    writePath_ = target;
    if (access == Access::kSequential) return true;
    // Patched while written: a private unnamed file, copied into the stream at the end.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) return Fail(target.string(), errno);
    writePath_ = ProcessFdPath(fd_);
    return true;
  } else if (!S_ISREG(st.st_mode)) {
    message_ = target.string() + ": " + KindPhrase(st.st_mode);
    return false;
  } else if (st.st_nlink == 0) {
    // A file without a name (one being written, opened through its
    // descriptor): there is nothing to replace, it is written straight into.
    fd_ = ::open(target.c_str(), O_RDWR | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return Fail(target.string(), errno);
    writePath_ = target;
    return true;
  } else {
    // Through a link the file it names is replaced, not the link.
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved) return Fail(target.string(), errno);
    file = resolved;
    std::free(resolved);
  }

  // An unnamed file in the target's directory, named only when complete: a
  // run killed half-way leaves nothing beside its results. Where the file
  // system has no unnamed files, a temporary name beside the target.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  if (gUnnamedFiles) unnamedFd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamedFd_ >= 0) {
    writePath_ = ProcessFdPath(unnamedFd_);
    fd_ = ::fcntl(unnamedFd_, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0 || ::access(writePath_.c_str(), W_OK) != 0) Discard();
  }
  if (unnamedFd_ < 0) {
    std::string stem = file.filename().string().substr(0, kTemporaryStem);
    std::string pattern = (file.parent_path() / (stem + kTemporarySuffix)).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    writePath_ = name.data();
    temporary_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    int err = errno;
    writePath_.clear();
    if (err == ENOENT) {
      message_ =
          target.string() + ": Verzeichnis " + file.parent_path().string() + " existiert nicht";
      return false;
    }
    return Fail(target.string(), err);
  }
  target_ = file;
  replacing_ = exists;
  if (exists) {
    // Owner first: a change of owner clears the set-id bits the mode then restores.
    bool owned = ::fchown(fd_, st.st_uid, st.st_gid) == 0 ||
                 (st.st_uid == ::geteuid() && st.st_gid == ::getegid());
    ::fchmod(fd_, st.st_mode & (owned ? 07777 : 0777));
  } else {
    ::fchmod(fd_, CreationMode());
  }
  return true;
}

// Opens on the first call and returns the same stream afterwards; null before Open and after
// Commit. Once file_ exists it owns fd_, so only one of the two may be closed.
std::FILE* ReplacementFile::File() {
  if (file_) return file_;
  if (writePath_.empty()) return nullptr;
  if (fd_ < 0) {
    // Reached only for sequential streams; on a FIFO this open waits for a reader.
    fd_ = ::open(writePath_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      Fail(target_.string(), errno);
      return nullptr;
    }
  }
  file_ = ::fdopen(fd_, access_ == Access::kRandomAccess ? "w+b" : "wb");
  if (!file_) Fail(target_.string(), errno);
  return file_;
}

bool ReplacementFile::CopyToStream() {
  // The data was written through this same descriptor, so its position has to go back to the
  // start.
  if (::lseek(fd_, 0, SEEK_SET) != 0) return Fail(target_.string(), errno);
  int out = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (out < 0) return Fail(target_.string(), errno);
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  int err = 0;
  for (;;) {
    ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got > 0 && !WriteAllTo(out, buffer.data(), static_cast<size_t>(got)))) {
      ok = false;
      // Saved before close below can overwrite errno.
      err = errno;
      break;
    }
    if (got == 0) break;
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok || Fail(target_.string(), err);
}

bool ReplacementFile::Commit() {
  if (writePath_.empty()) return false;
  bool ok = true;
  int err = 0;
  if (file_) {
    ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (!ok) err = errno;
    if (stream_ && access_ == Access::kRandomAccess && ok) {
      ok = CopyToStream();
      err = 0;
    }
    if (std::fclose(file_) != 0 && ok) {
      ok = false;
      err = errno;
    }
    file_ = nullptr;
    fd_ = -1;
  } else if (fd_ >= 0) {
    if (stream_ && access_ == Access::kRandomAccess) ok = CopyToStream();
    if (::close(fd_) != 0 && ok) {
      ok = false;
      err = errno;
    }
    fd_ = -1;
  }
  if (ok && temporary_ && std::rename(writePath_.c_str(), target_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (ok && unnamedFd_ >= 0) {
    err = LinkIntoPlace();
    ok = err == 0;
  }
  if (ok) {
    temporary_ = false;
  } else if (err != 0 || message_.empty()) {
    Fail(target_.string(), err != 0 ? err : EIO);
  }
  Discard();
  return ok;
}

int ReplacementFile::LinkIntoPlace() {
  const std::string from = ProcessFdPath(unnamedFd_);
  if (!replacing_) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return 0;
    if (errno != EEXIST) return errno;
  }
  // A file that is there is replaced in one step: the new one gets a name
  // beside it for the moment of the rename.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string passing = PassingName(target_);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, passing.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (std::rename(passing.c_str(), target_.c_str()) == 0) return 0;
    const int err = errno;
    ::unlink(passing.c_str());
    return err;
  }
  return EEXIST;
}

void ReplacementFile::Discard() {
  if (file_) {
    std::fclose(file_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  file_ = nullptr;
  fd_ = -1;
  if (unnamedFd_ >= 0) ::close(unnamedFd_);
  unnamedFd_ = -1;
  if (temporary_) ::unlink(writePath_.c_str());
  temporary_ = false;
  stream_ = false;
  writePath_.clear();
}

// Tries to create the file exclusively and reuses an existing one only if it is a plain file with
// a single name. On failure it returns null and fills message; otherwise the caller owns the
// stream.
std::FILE* OpenWorkFile(const std::filesystem::path& path, const char* mode, std::string& message) {
  const bool update = std::strchr(mode, '+') != nullptr;
  const int access = (update ? O_RDWR : O_WRONLY) | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), access | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    // O_NONBLOCK: a FIFO planted under the name must not stall the open.
    fd = ::open(path.c_str(), access | O_NONBLOCK);
    struct stat st {};
    // Checks the opened descriptor rather than the path, which might name another file by now.
    // With a second hard link, emptying the file would also empty it under its other name.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)) {
      ::close(fd);
      message =
          path.string() + ": " +
          (S_ISREG(st.st_mode) ? std::string("hat mehrere Namen") : WorkFileReason(path, EINVAL));
      return nullptr;
    }
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      // Truncated only after the checks, since O_TRUNC would already have emptied a file that is
      // then refused; fdopen does not truncate, even with "w".
      if (::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        message = path.string() + ": " + WorkFileReason(path, err);
        return nullptr;
      }
    }
  }
  if (fd < 0) {
    message = path.string() + ": " + WorkFileReason(path, errno);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    message = path.string() + ": " + WorkFileReason(path, errno);
    ::close(fd);
  }
  return f;
}

bool CopyIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::string& message) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    message = from.string() + ": " + WriteFailureReason(from, errno);
    return false;
  }
  ReplacementFile out;
  bool ok = out.Open(to);
  std::FILE* f = ok ? out.File() : nullptr;
  // Null covers a failure in Open as well as in File; out then holds the message.
  ok = f != nullptr;
  std::vector<char> buffer(1 << 16);
  while (ok) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // 0 is the end of the source; a negative value is a read error and prevents the commit.
      ok = got == 0;
      break;
    }
    ok = std::fwrite(buffer.data(), 1, static_cast<size_t>(got), f) == static_cast<size_t>(got);
  }
  ::close(in);
  // Without a commit the destructor of out removes the temporary file, and a regular target keeps
  // its old content.
  ok = ok && out.Commit();
  if (!ok) message = out.message().empty() ? to.string() + ": Lesefehler" : out.message();
  return ok;
}

}  // namespace pixtra::platform
