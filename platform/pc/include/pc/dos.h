#pragma once
// The DOS services of the emulated PC (interrupt 21h), on the host's file
// system: drive letters mapped to host directories, DOS paths resolved
// case-insensitively, directory search with attributes and wildcards, free
// space, file handles with DOS error codes, region locks, EXEC of the
// suite's DOS program names and the console output of handles 1 and 2.
//
// Every service returns a DOS error code (0 = success).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixtra::pc {

namespace dos_error {
inline constexpr uint16_t kNone = 0, kInvalidFunction = 1, kFileNotFound = 2, kPathNotFound = 3,
                          kTooManyOpenFiles = 4, kAccessDenied = 5, kInvalidHandle = 6,
                          kInvalidDrive = 15, kNoMoreFiles = 18, kLockViolation = 33,
                          kFileExists = 80;
}

namespace dos_attribute {
inline constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08,
                         kDirectory = 0x10, kArchive = 0x20, kAny = 0x3F;
}

struct FindEntry {
  std::string name;  // "NAME.EXT", upper case
  uint8_t attributes = 0;
  uint32_t size = 0;
  uint16_t time = 0;  // packed as DOS packs them
  uint16_t date = 0;
};

// A directory search in progress (the DTA of FindFirst / FindNext).
struct DirectorySearch {
  std::vector<FindEntry> entries;
  size_t next = 0;
};

class Dos {
 public:
  // Drive letter -> host directory. Without a mapping C: is the host's
  // current directory.
  Dos();
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Maps drive `letter` (A..Z) to an existing host directory; false when it
  // is not one. Mapping the current drive again keeps the current
  // directory at the root.
  bool MapDrive(char letter, const std::filesystem::path& hostDirectory);
  void UnmapDrive(char letter);
  bool DriveExists(char letter) const;
  char CurrentDrive() const { return currentDrive_; }
  uint16_t SetCurrentDrive(char letter);
  // Current directory of a drive without drive and leading "\" (service 47h).
  std::string CurrentDirectory(char letter) const;
  uint16_t ChangeDirectory(std::string_view dosPath);

  // The full name of a DOS path, as TRUENAME gives it but with a "\" after
  // the last part, for naming a directory: "X:\A\B\" ("X:\" for the root).
  // The drive and its current directory fill in what the path leaves out;
  // "." and ".." are resolved (".." stays at the root), "/" separates as
  // "\" does, trailing blanks of a part are dropped, the parts keep their
  // spelling. Only the drive has to exist. Errors: invalid drive, path not
  // found (a NUL in the path); `full` is empty then.
  uint16_t FullPath(std::string_view dosPath, std::string& full) const;

  // The host path a DOS path names. Every directory on the way must exist
  // (matched without regard to case); the last part may be missing, then it
  // keeps its spelling. Trailing blanks of the name are dropped, as DOS
  // drops them. Errors: invalid drive, path not found.
  struct Resolved {
    uint16_t error = dos_error::kNone;
    std::filesystem::path host;
  };
  Resolved Resolve(std::string_view dosPath) const;

  // Service 4Eh / 4Fh. The pattern is a path whose last part may hold * and
  // ?; entries are offered when they are normal files or their attributes
  // are among `attributes` (directories, hidden, volume label). Host names
  // that are no 8.3 names stay invisible.
  uint16_t FindFirst(std::string_view pattern, uint8_t attributes, DirectorySearch& search,
                     FindEntry& entry) const;
  uint16_t FindNext(DirectorySearch& search, FindEntry& entry) const;

  // Service 36h: free bytes on the drive (0 = current drive).
  uint16_t FreeSpace(char letter, uint64_t& bytes) const;

  enum class Access { Read = 0, Write = 1, ReadWrite = 2 };
  uint16_t Open(std::string_view dosPath, Access access, int& handle);
  uint16_t Create(std::string_view dosPath, int& handle);  // truncates
  uint16_t Read(int handle, std::span<uint8_t> into, size_t& got);
  uint16_t Write(int handle, std::span<const uint8_t> from, size_t& put);
  // origin 0 start, 1 current, 2 end.
  uint16_t Seek(int handle, int64_t offset, int origin, int64_t& position);
  uint16_t Close(int handle);
  uint16_t Delete(std::string_view dosPath);
  uint16_t Rename(std::string_view from, std::string_view to);
  // Service 5Ch on the whole file: an exclusive lock another process (or
  // another open of the file) cannot take at the same time; lock violation
  // when someone else holds it. Released by unlock or close.
  uint16_t Lock(int handle);
  uint16_t Unlock(int handle);
  // The host file behind a handle, for checks that the file is the one the
  // name still names.
  bool SameFile(int handle, std::string_view dosPath) const;

  // What a started program reads: end of input at once, or what the user
  // types on its console while that is on the screen, line by line as the
  // DOS buffered input takes it (echoed; Backspace takes a character back,
  // Esc the line; Enter hands the line over, Ctrl-Z ends the input, Ctrl-C
  // breaks the program off).
  enum class ExecInput { None, Keyboard };
  // Service 4Bh: runs FILTER.EXE, SKELETT.EXE, TRACE.EXE or CONVERT.EXE
  // (any directory, any case) as our program next to the running one. The
  // command tail is split at blanks into the argument vector; words that
  // name DOS paths are handed over as host paths. The program runs in the
  // host directory of the current DOS directory and its output goes to the
  // console as it comes. exitCode is its exit status (0..255).
  uint16_t Exec(std::string_view program, std::string_view commandTail, int& exitCode,
                ExecInput input = ExecInput::None);
  // Whether Exec finds the program (its file is there).
  bool ProgramAvailable(std::string_view program) const;
  // Where Exec finds our programs; by default next to the running program.
  void SetProgramDirectory(std::filesystem::path dir) { programDirectory_ = std::move(dir); }
  // The argument vector Exec would hand over, for tests and messages.
  std::vector<std::string> ExecArguments(std::string_view commandTail) const;

  // Handle 1 and 2 output. The sink gets code-page-437 text; without one it
  // goes to the host's standard output as UTF-8.
  void SetConsoleSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
  void WriteConsole(std::string_view cp437);
  // Where the keys for ExecInput::Keyboard come from: the character of a
  // key the user typed, 0 when none waits (or the key has none), nothing
  // when there is no console to type on (the program then reads end of
  // input).
  void SetConsoleInput(std::function<std::optional<uint8_t>()> keys) { keys_ = std::move(keys); }

 private:
  // Our program that stands for a DOS program name, if any.
  std::optional<std::filesystem::path> ProgramFile(std::string_view program) const;
  struct Drive {
    std::filesystem::path root;
    std::vector<std::string> current;  // directory parts below the root, DOS spelling
  };
  struct Parsed {
    uint16_t error = dos_error::kNone;
    char drive = 0;
    std::vector<std::string> parts;  // normalised, below the root
  };
  Parsed Parse(std::string_view dosPath) const;
  int FreeHandle() const;
  uint16_t OpenWith(std::string_view dosPath, int flags, int& handle);

  std::map<char, Drive> drives_;
  char currentDrive_ = 'C';
  static constexpr int kHandles = 20;
  int fds_[kHandles];
  std::function<void(std::string_view)> sink_;
  std::function<std::optional<uint8_t>()> keys_;
  std::filesystem::path programDirectory_;
};

// True when `name` matches the DOS wildcard `pattern` (8.3 fields, * fills
// its field, ? one character or none at the field's end); case-insensitive.
bool MatchDosWildcard(std::string_view pattern, std::string_view name);
// The name as DOS would list it ("NAME.EXT" upper case), or empty when the
// host name is no valid 8.3 name.
std::string DosNameOf(std::string_view hostName);

}  // namespace pixtra::pc
