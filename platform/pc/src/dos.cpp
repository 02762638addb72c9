/*
 * Serves DOS file, directory and program requests with host system calls. A DOS path is first
 * parsed into a drive and a list of parts, then walked directory by directory on the host without
 * regard to case, and nearly every service that takes a path starts with that walk. Open files
 * live in a small table that maps DOS handles to host descriptors, and host errors are translated
 * to DOS codes on the way out. Console text is code page 437 towards the screen and UTF-8 towards
 * started programs and standard output.
 */
#include "pc/dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#include "pc/font.h"
#include "platform/program_directory.h"
#include "platform/program_start.h"

namespace fs = std::filesystem;

namespace pixtra::pc {

namespace {

// Folds ASCII letters only, independent of the locale. Bytes of accented characters stay as they
// are, so names that differ in the case of an umlaut do not match.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperString(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Anything without a DOS counterpart here, a full disk (ENOSPC) for instance, is reported as
// access denied. ENOENT can mean "file not found" because Resolve has already checked the
// directories on the way and reported a missing one as path not found.
uint16_t FromErrno(int err) {
  switch (err) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EBADF:
      return dos_error::kInvalidHandle;
    case EEXIST:
      return dos_error::kFileExists;
    default:
      return dos_error::kAccessDenied;
  }
}

// The entry of `dir` named `name` in any case: the exact spelling first,
// then the first other match in name order so the choice is stable.
std::optional<fs::path> FindNoCase(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  const fs::path exact = dir / std::string(name);
  // symlink_status does not follow links, so a dangling link still counts as an existing entry
  // under its exact name.
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  std::optional<std::string> best;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (EqualNoCase(n, name) && (!best || n < *best)) best = n;
  }
  if (best) return dir / *best;
  return std::nullopt;
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Fields of an 8.3 name: base up to 8, extension up to 3.
bool SplitName(std::string_view name, std::string& base, std::string& ext) {
  const size_t dot = name.find('.');
  base = std::string(name.substr(0, dot));
  ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  return true;
}

// Compares one field, at most `width` characters. "AB?" matches "AB": the ? is passed at i = 2
// with no character there, and the final test 2 <= 3 holds. "A" does not match "AB", because the
// loop stops at i = 1 and one character is left over. An empty pattern matches only an empty
// field.
bool MatchField(std::string_view pattern, std::string_view text, size_t width) {
  size_t i = 0;
  for (; i < pattern.size() && i < width; ++i) {
    const char p = Upper(pattern[i]);
    if (p == '*') return true;
    if (p == '?') continue;  // a character, or nothing at the end
    if (i >= text.size() || Upper(text[i]) != p) return false;
  }
  return text.size() <= i;
}

void PackTime(fs::file_time_type t, uint16_t& time, uint16_t& date) {
  // file_time_type and system_clock share no epoch in this library; go
  // through the two clocks' present moments.
  const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      t - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // The DOS year counts from 1980 and cannot be negative; older files get the year 1980 but keep
  // their month and day.
  const int year = std::max(0, tm.tm_year + 1900 - 1980);
  // Seven bits of year, four of month, five of day: 14 March 1995 gives 15 * 512 + 3 * 32 + 14 =
  // 7790.
  date = static_cast<uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // Seconds are stored in steps of two, so an odd one is lost: 13:45:31 gives 13 * 2048 + 45 * 32
  // + 15 = 28079.
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// A drive letter with a colon, or a backslash anywhere, marks a path. A forward slash alone does
// not, so that an option such as "/S" is left alone.
bool LooksLikeDosPath(std::string_view word) {
  return (word.size() >= 2 && word[1] == ':' &&
          std::isalpha(static_cast<unsigned char>(word[0]))) ||
         word.find('\\') != std::string_view::npos;
}

}  // namespace

// A pattern without a dot has an empty extension field and so matches only names without
// extension: "*" finds "README" but not "README.TXT", while "*.*" finds both.
bool MatchDosWildcard(std::string_view pattern, std::string_view name) {
  std::string pb, pe, nb, ne;
  SplitName(pattern, pb, pe);
  SplitName(name, nb, ne);
  if (pattern.find('.') == std::string_view::npos) pe = "";
  return MatchField(pb, nb, 8) && MatchField(pe, ne, 3);
}

std::string DosNameOf(std::string_view hostName) {
  // The two dot entries pass unchanged although they are no 8.3 names; FindFirst skips them and
  // adds its own.
  if (hostName.empty() || hostName == "." || hostName == "..") return std::string(hostName);
  const size_t dot = hostName.find('.');
  // First and last dot differ when there is more than one, so "a.tar.gz" is rejected. Without a
  // dot both searches give npos and the test passes.
  if (dot != hostName.rfind('.')) return {};
  const size_t baseLen = dot == std::string_view::npos ? hostName.size() : dot;
  const size_t extLen = dot == std::string_view::npos ? 0 : hostName.size() - dot - 1;
  // ".profile" fails here with an empty base. Lengths are counted in bytes, which equals
  // characters because the loop below refuses everything outside ASCII.
  if (baseLen == 0 || baseLen > 8 || extLen > 3) return {};
  if (dot != std::string_view::npos && extLen == 0) return {};
  for (char c : hostName) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F ||
        std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos)
      return {};
  }
  return UpperString(hostName);
}

Dos::Dos() {
  // -1 marks a free slot. The array has no initialiser of its own, and the destructor and every
  // handle check rely on this value.
  for (int& fd : fds_) fd = -1;
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // If the host's current directory cannot be read, no drive exists and each path gives "invalid
  // drive" until MapDrive is called.
  if (!ec) drives_['C'] = Drive{cwd, {}};
}

Dos::~Dos() {
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

bool Dos::MapDrive(char letter, const fs::path& hostDirectory) {
  letter = Upper(letter);
  if (letter < 'A' || letter > 'Z' || !IsDirectory(hostDirectory)) return false;
  std::error_code ec;
  fs::path root = fs::absolute(hostDirectory, ec);
  if (ec) return false;
  // The root is stored as an absolute path, so a later change of the host's current directory does
  // not move the drive. The fresh Drive also discards the current directory kept for an earlier
  // mapping.
  drives_[letter] = Drive{root.lexically_normal(), {}};
  return true;
}

void Dos::UnmapDrive(char letter) { drives_.erase(Upper(letter)); }

bool Dos::DriveExists(char letter) const { return drives_.count(Upper(letter)) != 0; }

uint16_t Dos::SetCurrentDrive(char letter) {
  if (!DriveExists(letter)) return dos_error::kInvalidDrive;
  currentDrive_ = Upper(letter);
  return dos_error::kNone;
}

// Letter 0 means the current drive. An unmapped drive gives an empty string, the same as a drive
// standing at its root.
std::string Dos::CurrentDirectory(char letter) const {
  auto it = drives_.find(Upper(letter == 0 ? currentDrive_ : letter));
  if (it == drives_.end()) return {};
  std::string out;
  for (const std::string& p : it->second.current) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

uint16_t Dos::ChangeDirectory(std::string_view dosPath) {
  const Parsed p = Parse(dosPath);
  if (p.error) return p.error;
  const Resolved r = Resolve(dosPath);
  if (r.error) return r.error;
  // Needed because Resolve accepts a missing last part, and that part may also be a plain file.
  if (!IsDirectory(r.host)) return dos_error::kPathNotFound;
  // The parts are stored as the caller spelled them, not as the host does; later lookups ignore
  // case anyway. Parse has proved that the drive exists, so the index creates no new one.
  drives_[p.drive].current = p.parts;
  return dos_error::kNone;
}

// Purely textual: it looks at the drive table but never at the disk. With current directory A\B,
// "..\C" starts as {A, B}, drops B and ends as {A, C}. Because ".." just removes the part before
// it, "NOSUCH\..\C" works even if NOSUCH does not exist.
Dos::Parsed Dos::Parse(std::string_view path) const {
  Parsed out;
  out.drive = currentDrive_;
  if (path.size() >= 2 && path[1] == ':') {
    out.drive = Upper(path[0]);
    path.remove_prefix(2);
  }
  auto it = drives_.find(out.drive);
  if (it == drives_.end()) {
    out.error = dos_error::kInvalidDrive;
    return out;
  }
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  if (!absolute) out.parts = it->second.current;
  size_t start = 0;
  // The condition is <= so that an empty path or a trailing separator yields one last empty part,
  // which is skipped; start then lies one past the size and ends the loop.
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string part(path.substr(start, end - start));
    start = end + 1;
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();  // DOS stays at the root
      continue;
    }
    // Host calls take NUL-terminated strings, so a NUL would cut the name short and they would act
    // on a different file.
    if (part.find('\0') != std::string::npos) {
      out.error = dos_error::kPathNotFound;
      return out;
    }
    out.parts.push_back(part);
  }
  return out;
}

uint16_t Dos::FullPath(std::string_view dosPath, std::string& full) const {
  full.clear();
  const Parsed p = Parse(dosPath);
  if (p.error) return p.error;
  full = {p.drive, ':', '\\'};
  for (const std::string& part : p.parts) full += part + '\\';
  return dos_error::kNone;
}

Dos::Resolved Dos::Resolve(std::string_view dosPath) const {
  const Parsed p = Parse(dosPath);
  if (p.error) return {p.error, {}};
  fs::path at = drives_.at(p.drive).root;
  for (size_t i = 0; i < p.parts.size(); ++i) {
    const bool last = i + 1 == p.parts.size();
    // With no parts at all the loop does not run and the drive's root itself is the result.
    std::optional<fs::path> found = FindNoCase(at, p.parts[i]);
    if (!last) {
      if (!found || !IsDirectory(*found)) return {dos_error::kPathNotFound, {}};
      at = *found;
    } else {
      // A missing last part is not an error: Create and the target of Rename need the path of
      // something that does not exist yet. Callers must therefore check existence themselves or
      // rely on the host call failing.
      at = found ? *found : at / p.parts[i];
    }
  }
  return {dos_error::kNone, at};
}

uint16_t Dos::FindFirst(std::string_view pattern, uint8_t attributes, DirectorySearch& search,
                        FindEntry& entry) const {
  search = {};
  // Only the error is used. It catches a NUL in the mask as well, which resolving the directory
  // part alone would not see.
  const Parsed p = Parse(pattern);
  if (p.error) return p.error;
  std::string mask = "*.*";
  std::string_view dirPart = pattern;
  // The colon counts as a separator too, so "B:*.TXT" splits into "B:" and "*.TXT", and the search
  // runs in the current directory of B.
  const size_t cut = pattern.find_last_of("\\/:");
  mask = std::string(cut == std::string_view::npos ? pattern : pattern.substr(cut + 1));
  dirPart = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  while (!mask.empty() && mask.back() == ' ') mask.pop_back();
  if (mask.empty()) mask = "*.*";
  std::string dirPath(dirPart);
  if (dirPath.empty() || dirPath.back() == ':') dirPath += ".";
  const Resolved dir = Resolve(dirPath);
  if (dir.error) return dir.error;
  if (!IsDirectory(dir.host)) return dos_error::kPathNotFound;
  const bool atRoot = Parse(dirPath).parts.empty();
  const bool wildcard = mask.find_first_of("*?") != std::string::npos;

  auto offer = [&](const std::string& name, uint8_t attr, uint32_t size, uint16_t time,
                   uint16_t date) {
    const uint8_t special = attr & (dos_attribute::kHidden | dos_attribute::kSystem |
                                    dos_attribute::kDirectory | dos_attribute::kVolume);
    // Read-only and archive are not among the special bits and never hide an entry. One shared bit
    // is enough: a directory (10h) is left out for attributes 00h and offered for 10h or 16h.
    if (special && !(special & attributes)) return;
    search.entries.push_back({name, attr, size, time, date});
  };
  // The volume label is made up here and is offered only for the full mask at the root of a drive.
  if (atRoot && (attributes & dos_attribute::kVolume) && mask == "*.*") {
    offer("PIXTRA", dos_attribute::kVolume, 0, 0, 0);
  }
  // The root has no dot entries, as in DOS. They are added before the sorted list and so come
  // first.
  if (!atRoot && (attributes & dos_attribute::kDirectory)) {
    for (const char* dots : {".", ".."}) {
      if (mask == "*.*" || mask == dots) offer(dots, dos_attribute::kDirectory, 0, 0, 0);
    }
  }
  std::error_code ec;
  std::vector<fs::directory_entry> list;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.host, ec)) list.push_back(e);
  // Listed in the order of their DOS names, so a search is the same on
  // every host file system.
  std::sort(list.begin(), list.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return UpperString(a.path().filename().string()) <
                     UpperString(b.path().filename().string());
            });
  for (const fs::directory_entry& e : list) {
    // Matching works on the upper-case DOS name, and a host name that has none is skipped.
    const std::string name = DosNameOf(e.path().filename().string());
    if (name.empty() || name == "." || name == "..") continue;
    if (wildcard ? !MatchDosWildcard(mask, name) : !EqualNoCase(mask, name)) continue;
    std::error_code ec2;
    const bool isDir = e.is_directory(ec2);
    uint8_t attr = isDir ? dos_attribute::kDirectory : dos_attribute::kArchive;
    // Read-only tells whether this process may write to the entry, not whether a particular
    // permission bit is set.
    if (::access(e.path().c_str(), W_OK) != 0) attr |= dos_attribute::kReadOnly;
    uint32_t size = 0;
    if (!isDir) {
      const uintmax_t s = e.file_size(ec2);
      // DOS has 32 bits for the size, so a file of 5 GB is listed with 4294967295 bytes instead of
      // a wrapped small number.
      size = ec2 ? 0 : static_cast<uint32_t>(std::min<uintmax_t>(s, 0xFFFFFFFFu));
    }
    uint16_t time = 0, date = 0;
    const auto mtime = e.last_write_time(ec2);
    if (!ec2) PackTime(mtime, time, date);
    offer(name, attr, size, time, date);
  }
  // The whole directory is collected by now, so files created later do not turn up in FindNext.
  // With nothing found the code depends on the question: a wildcard gives "no more files", a plain
  // name "file not found".
  return FindNext(search, entry) == dos_error::kNone
             ? dos_error::kNone
             : (wildcard ? dos_error::kNoMoreFiles : dos_error::kFileNotFound);
}

uint16_t Dos::FindNext(DirectorySearch& search, FindEntry& entry) const {
  if (search.next >= search.entries.size()) return dos_error::kNoMoreFiles;
  entry = search.entries[search.next++];
  return dos_error::kNone;
}

uint16_t Dos::FreeSpace(char letter, uint64_t& bytes) const {
  bytes = 0;
  auto it = drives_.find(letter == 0 ? currentDrive_ : Upper(letter));
  if (it == drives_.end()) return dos_error::kInvalidDrive;
  struct statvfs s {};
  if (::statvfs(it->second.root.c_str(), &s) != 0) return dos_error::kInvalidDrive;
  // f_bavail counts the blocks an unprivileged user may still take, in units of f_frsize: 1000
  // blocks of 4096 give 4096000 bytes. The cast makes the product 64 bits wide.
  bytes = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
  return dos_error::kNone;
}

// Handles 0 to 4 belong to the standard devices in DOS and are never given out, which leaves 15
// files open at once. Their slots stay at -1, so reading or closing one gives "invalid handle".
int Dos::FreeHandle() const {
  for (int h = 5; h < kHandles; ++h) {
    if (fds_[h] < 0) return h;
  }
  return -1;
}

uint16_t Dos::OpenWith(std::string_view dosPath, int flags, int& handle) {
  handle = -1;
  const Resolved r = Resolve(dosPath);
  if (r.error) return r.error;
  // The host would open a directory for reading without complaint; DOS refuses it.
  if (IsDirectory(r.host)) return dos_error::kAccessDenied;
  // The slot is found before the host file is touched, so a full table neither creates nor
  // truncates anything.
  const int h = FreeHandle();
  if (h < 0) return dos_error::kTooManyOpenFiles;
  // O_CLOEXEC keeps the descriptor out of programs started later. An inherited copy would also
  // hold a lock taken by Lock after this side had closed the file.
  const int fd = ::open(r.host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno(errno);
  fds_[h] = fd;
  handle = h;
  return dos_error::kNone;
}

uint16_t Dos::Open(std::string_view dosPath, Access access, int& handle) {
  return OpenWith(dosPath,
                  access == Access::Read    ? O_RDONLY
                  : access == Access::Write ? O_WRONLY
                                            : O_RDWR,
                  handle);
}

uint16_t Dos::Create(std::string_view dosPath, int& handle) {
  return OpenWith(dosPath, O_RDWR | O_CREAT | O_TRUNC, handle);
}

// Reads on until the buffer is full or the file ends, since the host may deliver less at a time.
// The end of the file is no error: `got` is then smaller than asked for, or 0. After a failure
// `got` still tells how much arrived.
uint16_t Dos::Read(int handle, std::span<uint8_t> into, size_t& got) {
  got = 0;
  if (handle < 0 || handle >= kHandles || fds_[handle] < 0) return dos_error::kInvalidHandle;
  while (got < into.size()) {
    const ssize_t n = ::read(fds_[handle], into.data() + got, into.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return dos_error::kNone;
}

uint16_t Dos::Write(int handle, std::span<const uint8_t> from, size_t& put) {
  put = 0;
  // Checked before the table, where these two slots are always free. Console output counts as
  // written in full.
  if (handle == 1 || handle == 2) {
    WriteConsole(std::string_view(reinterpret_cast<const char*>(from.data()), from.size()));
    put = from.size();
    return dos_error::kNone;
  }
  if (handle < 0 || handle >= kHandles || fds_[handle] < 0) return dos_error::kInvalidHandle;
  // A host write may take only part of the data, so the rest is offered again. On an error `put`
  // holds what was written before it.
  while (put < from.size()) {
    const ssize_t n = ::write(fds_[handle], from.data() + put, from.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(errno);
    put += static_cast<size_t>(n);
  }
  return dos_error::kNone;
}

uint16_t Dos::Seek(int handle, int64_t offset, int origin, int64_t& position) {
  position = 0;
  if (handle < 0 || handle >= kHandles || fds_[handle] < 0) return dos_error::kInvalidHandle;
  if (origin < 0 || origin > 2) return dos_error::kInvalidFunction;
  const off_t at = ::lseek(fds_[handle], offset,
                           origin == 0   ? SEEK_SET
                           : origin == 1 ? SEEK_CUR
                                         : SEEK_END);
  // The usual cause is a target before the start of the file, which the host refuses and which
  // leaves the file position as it was.
  if (at < 0) return dos_error::kAccessDenied;
  position = at;
  return dos_error::kNone;
}

uint16_t Dos::Close(int handle) {
  if (handle < 0 || handle >= kHandles || fds_[handle] < 0) return dos_error::kInvalidHandle;
  ::close(fds_[handle]);
  // The slot must be cleared, or the number would go on naming a descriptor that the host may give
  // to another file. Closing also drops the lock, as it belongs to this one open of the file.
  fds_[handle] = -1;
  return dos_error::kNone;
}

uint16_t Dos::Delete(std::string_view dosPath) {
  const Resolved r = Resolve(dosPath);
  if (r.error) return r.error;
  if (IsDirectory(r.host)) return dos_error::kAccessDenied;
  if (::unlink(r.host.c_str()) != 0) return FromErrno(errno);
  return dos_error::kNone;
}

uint16_t Dos::Rename(std::string_view from, std::string_view to) {
  const Resolved a = Resolve(from);
  if (a.error) return a.error;
  const Resolved b = Resolve(to);
  if (b.error) return b.error;
  std::error_code ec;
  if (!fs::exists(a.host, ec)) return dos_error::kFileNotFound;
  // Names that differ only in case end here as well, because `to` then resolves to the existing
  // file.
  if (fs::exists(b.host, ec)) return dos_error::kAccessDenied;  // DOS never replaces
  if (::rename(a.host.c_str(), b.host.c_str()) != 0) return FromErrno(errno);
  return dos_error::kNone;
}

uint16_t Dos::Lock(int handle) {
  if (handle < 0 || handle >= kHandles || fds_[handle] < 0) return dos_error::kInvalidHandle;
  // LOCK_NB makes the call fail at once instead of waiting for the holder. flock ties the lock to
  // the open and not to the process, so a second Open of the same file in this program is refused
  // too.
  if (::flock(fds_[handle], LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? dos_error::kLockViolation : FromErrno(errno);
  }
  return dos_error::kNone;
}

uint16_t Dos::Unlock(int handle) {
  if (handle < 0 || handle >= kHandles || fds_[handle] < 0) return dos_error::kInvalidHandle;
  ::flock(fds_[handle], LOCK_UN);
  return dos_error::kNone;
}

bool Dos::SameFile(int handle, std::string_view dosPath) const {
  if (handle < 0 || handle >= kHandles || fds_[handle] < 0) return false;
  const Resolved r = Resolve(dosPath);
  struct stat a {
  }, b{};
  if (r.error || ::fstat(fds_[handle], &a) != 0 || ::stat(r.host.c_str(), &b) != 0) return false;
  // Device and inode identify a host file whatever its name. If the file was deleted and created
  // anew, the handle still holds the old inode and the comparison fails.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// There is no quoting, so a name with a blank becomes two words. A path that cannot be resolved is
// passed on as typed, for the program to report.
std::vector<std::string> Dos::ExecArguments(std::string_view tail) const {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t' || tail[i] == '\r')) ++i;
    if (i >= tail.size()) break;
    const size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r') ++i;
    std::string word(tail.substr(start, i - start));
    if (LooksLikeDosPath(word)) {
      const Resolved r = Resolve(word);
      if (!r.error) word = r.host.string();
    } else if (word.find('/') == std::string::npos) {
      // A plain name in the current directory, in whatever case it is stored.
      const Resolved r = Resolve(word);
      std::error_code ec;
      // Only the name is handed over, not the full path; that works because Exec starts the
      // program in this same directory. If "pic.txt" is stored as "PIC.TXT", the stored spelling
      // is passed.
      if (!r.error && fs::exists(r.host, ec)) word = r.host.filename().string();
    }
    args.push_back(word);
  }
  return args;
}

// Only the last part of the name counts, so any drive and directory in front of it are ignored,
// even ones that do not exist.
std::optional<fs::path> Dos::ProgramFile(std::string_view program) const {
  const size_t cut = program.find_last_of("\\/:");
  const std::string_view base = cut == std::string_view::npos ? program : program.substr(cut + 1);
  const std::optional<std::string> name = platform::CompanionForDosName(base);
  if (!name) return std::nullopt;
  return programDirectory_.empty() ? platform::CompanionPath(*name) : programDirectory_ / *name;
}

bool Dos::ProgramAvailable(std::string_view program) const {
  const std::optional<fs::path> file = ProgramFile(program);
  std::error_code ec;
  return file && fs::is_regular_file(*file, ec);
}

namespace {

// The bytes of `utf8` up to the last whole character.
size_t WholeCharacters(std::string_view utf8) {
  // Looks back for the lead byte of the last character. With "a" and C3h at the end, C3h announces
  // two bytes but only one is there, so the result is 1 and C3h waits. Three bytes back are
  // enough, because an unfinished character has at most three.
  for (size_t back = 1; back <= 3 && back <= utf8.size(); ++back) {
    const auto c = static_cast<uint8_t>(utf8[utf8.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // inside a character
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? utf8.size() - back : utf8.size();
  }
  return utf8.size();
}

// The console of a started program: what it writes goes to the screen as it
// comes; with keys, what the user types goes to its input line by line.
class ExecConsole : public platform::ProgramConsole {
 public:
  static constexpr size_t kLineLength = 127;  // as DOS's buffered input

  ExecConsole(Dos& dos, const std::function<std::optional<uint8_t>()>* keys)
      : dos_(dos), keys_(keys) {}

  void Output(std::string_view bytes) override {
    // Our programs end their lines with a line feed alone; the DOS console
    // wants the carriage return too.
    for (const char c : bytes) {
      // last_ outlives the call, so a carriage return that ends one piece and a line feed that
      // starts the next are still seen as a pair.
      if (c == '\n' && last_ != '\r') pending_ += '\r';
      pending_ += c;
      last_ = c;
    }
    const size_t whole = WholeCharacters(pending_);
    if (whole > 0) dos_.WriteConsole(ToCodePage437(std::string_view(pending_).substr(0, whole)));
    pending_.erase(0, whole);
  }
  // To be called once the program has ended: the start of a character whose remaining bytes never
  // came is still put out, not lost.
  void Flush() {
    if (!pending_.empty()) dos_.WriteConsole(ToCodePage437(pending_));
    pending_.clear();
  }

  Input Poll() override {
    Input in;
    // Two cases end the input at once: the caller asked for none (null pointer), or no key source
    // was set (empty function).
    if (keys_ == nullptr || !*keys_) {
      in.end = true;
      return in;
    }
    // Takes all waiting keys, so one call may return several lines. A line not yet finished stays
    // in line_ for the next call.
    while (!in.end && !in.interrupt) {
      const std::optional<uint8_t> key = (*keys_)();
      if (!key) {
        in.end = true;
      } else if (*key == 0) {
        break;
      } else if (*key == 13 || *key == 26) {  // Enter, Ctrl-Z
        dos_.WriteConsole("\r\n");
        // The line is kept in code page 437, one byte per character, and becomes UTF-8 only here.
        // Ctrl-Z hands over what was typed without a line feed and then ends the input.
        in.bytes += FromCodePage437(line_) + (*key == 13 ? "\n" : "");
        in.end = *key == 26;
        line_.clear();
      } else if (*key == 8 || *key == 27) {  // Backspace, Esc
        const size_t n = *key == 8 ? std::min<size_t>(line_.size(), 1) : line_.size();
        // Steps back, overwrites with blanks and steps back again, as a backspace alone moves the
        // cursor without erasing. For Esc after "ABC" n is 3; Backspace on an empty line gives 0
        // and prints nothing.
        dos_.WriteConsole(std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b'));
        line_.resize(line_.size() - n);
      } else if (*key == 3) {  // Ctrl-C
        dos_.WriteConsole("^C\r\n");
        line_.clear();
        in.interrupt = true;
      } else if (*key >= 32 && line_.size() < kLineLength) {
        line_ += static_cast<char>(*key);
        dos_.WriteConsole(std::string(1, static_cast<char>(*key)));
      }
    }
    return in;
  }

 private:
  Dos& dos_;
  const std::function<std::optional<uint8_t>()>* keys_;
  std::string pending_, line_;
  char last_ = 0;
};

}  // namespace

uint16_t Dos::Exec(std::string_view program, std::string_view commandTail, int& exitCode,
                   ExecInput input) {
  exitCode = 0;
  const std::optional<fs::path> file = ProgramFile(program);
  if (!file) return dos_error::kFileNotFound;
  const Resolved here = Resolve(".");
  // Receives the address of keys_ and not a copy; the console lives only for the duration of this
  // call.
  ExecConsole console(*this, input == ExecInput::Keyboard ? &keys_ : nullptr);
  platform::ProgramStart start;
  start.program = *file;
  start.args = ExecArguments(commandTail);
  start.directory = here.error ? fs::path() : here.host;
  start.console = &console;
  const platform::ProgramResult result = platform::RunProgram(start);
  // Must follow RunProgram, when no more output can complete a held-back character.
  console.Flush();
  // Only a program that did not start is an error of the service. One that ran and failed returns
  // success here and reports through exitCode.
  if (!result.started) return dos_error::kFileNotFound;
  // DOS has one byte for the status: 259 becomes 3 and -1 becomes 255.
  exitCode = result.exitCode & 0xFF;
  return dos_error::kNone;
}

void Dos::WriteConsole(std::string_view cp437) {
  if (sink_) {
    sink_(cp437);
    return;
  }
  const std::string text = FromCodePage437(cp437);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed each time so that the text appears as it comes, even when standard output is a pipe or
  // a file.
  std::fflush(stdout);
}

}  // namespace pixtra::pc
