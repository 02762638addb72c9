#pragma once
// Writing files so that nothing planted or shared can redirect or spoil them.
// A whole file that replaces another is written to an unnamed file in its
// directory (where the file system has none, a temporary file beside it) and
// put in its place when complete (a failed, cancelled or killed write never
// replaces a good file, and of two writers the last complete one wins);
// character devices and FIFOs (/dev/null, /dev/stdout, a pipe) are written
// straight into; directories, sockets and other kinds are refused. Work files
// of fixed names are never opened through a symbolic link.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace pixtra::platform {

class ReplacementFile {
 public:
  enum class Access {
    kSequential,    // written front to back
    kRandomAccess,  // read back and patched while open; a stream target gets a copy at Commit
  };

  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~ReplacementFile();

  // Prepares writing `target`. A regular target (through a link: the file it
  // names) or a new one gets a file of its own to be written, with the mode (and,
  // where allowed, the owner) of the file it will replace. False with
  // message() when the target is of a refused kind or nothing can be created.
  bool Open(const std::filesystem::path& target, Access access = Access::kSequential);
  // The stream to write to (opened on first use); nullptr with message().
  std::FILE* File();
  // For writers that open a path themselves, in this process: the file
  // being written (an unnamed one as /proc/self/fd/N), or the device or FIFO
  // as named. Empty when not open.
  const std::filesystem::path& WritePath() const { return writePath_; }
  // True when the target is written straight into (a device or FIFO).
  bool IsStream() const { return stream_; }
  // Flushes and closes; the file written takes the target's place. False
  // with message() when any write, the close or the rename failed.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Discard();
  const std::string& message() const { return message_; }

  // Test knob: false makes every later Open use a temporary name beside the
  // target, as on file systems without unnamed files.
  static void UseUnnamedFiles(bool use);

 private:
  bool Fail(const std::string& what, int err);
  bool CopyToStream();
  // Gives the unnamed file the target's name; 0 or the error.
  int LinkIntoPlace();

  std::filesystem::path target_;
  std::filesystem::path writePath_;
  std::string message_;
  std::FILE* file_ = nullptr;
  int fd_ = -1;
  int unnamedFd_ = -1;  // the unnamed file in the target's directory, kept to name it
  bool stream_ = false;
  bool replacing_ = false;  // the target was there when opened
  bool temporary_ = false;  // writePath_ is a temporary file of ours
  Access access_ = Access::kSequential;
};

// Opens a work file of a fixed name (a log, an options or exchange file) for
// writing from its start: never through a symbolic link, a new one created
// exclusively, an existing one only when it is a regular file with one name.
// `mode` is an fopen mode that writes ("w", "wb", "w+b"). nullptr with
// `message` holding the reason.
std::FILE* OpenWorkFile(const std::filesystem::path& path, const char* mode, std::string& message);

// Why a file cannot be written, as a short German phrase for a message
// ("ist ein Verzeichnis", "Kein Platz auf dem Geraet" ...): the kind of
// an existing non-file, else the system's text for `err`.
std::string WriteFailureReason(const std::filesystem::path& path, int err);

// The system's reason for `err` as a short German phrase.
std::string SystemErrorPhrase(int err);

// Copies a finished file to `to` through a ReplacementFile (for results that
// cannot be renamed across file systems). False with `message`.
bool CopyIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::string& message);

}  // namespace pixtra::platform
