/*
 * Translates DOS program names into the companion programs beside the running executable, and runs
 * a program in a child process until it ends. The child sets up its directory, output and input
 * itself before exec. A pipe that closes on exec tells the parent whether the start worked, which
 * keeps a failed start apart from a program that ran and returned an error code.
 */
#include "platform/program_start.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/program_directory.h"

namespace pixtra::platform {

namespace {

struct DosName {
  const char* dos;
  const char* ours;
};
constexpr DosName kDosNames[] = {
    {"FILTER", "filter"},
    {"SKELETT", "skelett"},
    {"TRACE", "trace"},
    {"CONVERT", "convert"},
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Reports a failure of the child between fork and exec through the pipe;
// only async-signal-safe calls here.
[[noreturn]] void ChildFail(int fd, int err) {
  ssize_t ignored = ::write(fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

std::optional<std::string> CompanionForDosName(std::string_view dosName) {
  std::string name = Upper(dosName);
  // "Filter.exe" becomes "FILTER" and matches the first entry; a bare ".EXE" is left as it is.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".EXE") == 0)
    name.resize(name.size() - 4);
  for (const DosName& d : kDosNames) {
    if (name == d.dos) return std::string(d.ours);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DosProgramPath(std::string_view dosName) {
  std::optional<std::string> ours = CompanionForDosName(dosName);
  if (!ours) return std::nullopt;
  return CompanionPath(*ours);
}

ProgramResult RunProgram(const ProgramStart& start) {
  // Everything the child needs is prepared before the fork.
  const std::string program = start.program.string();
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), start.args.begin(), start.args.end());
  std::vector<char*> argv;
  // The pointers reach into words, which must not change from here until exec.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string dir = start.directory.string();
  const std::string out = start.outputFile.string();
  // A named input file wins over noInput; with neither, the child inherits our standard input.
  const std::string input = !start.inputFile.empty() ? start.inputFile.string()
                            : start.noInput          ? "/dev/null"
                                                     : "";

  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    return {false, -1,
            std::string("Programm kann nicht gestartet werden: ") + std::strerror(errno)};
  }
  // Output still buffered here would otherwise appear after the child's own.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(status[0]);
    ::close(status[1]);
    return {false, -1, std::string("Programm kann nicht gestartet werden: ") + std::strerror(err)};
  }
  if (pid == 0) {
    ::close(status[0]);
    // The directory changes first, so relative output, input and program paths are resolved inside
    // it.
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ChildFail(status[1], errno);
    if (!out.empty()) {
      // Close-on-exec applies to this descriptor only; the copies made by dup2 stay open in the
      // new program.
      int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
        ChildFail(status[1], errno);
      }
    }
    if (!input.empty()) {
      int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ChildFail(status[1], errno);
    }
    ::execv(program.c_str(), argv.data());
    ChildFail(status[1], errno);
  }
  ::close(status[1]);
  // The read blocks until the child's end closes. A successful exec gives 0 bytes, a failure gives
  // the child's errno.
  int childErr = 0;
  ssize_t got;
  do {
    got = ::read(status[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  ::close(status[0]);

  int ws = 0;
  pid_t waited;
  // The child is waited for even after a failed start, so that no zombie remains.
  do {
    waited = ::waitpid(pid, &ws, 0);
  } while (waited < 0 && errno == EINTR);

  // Tested before the exit status, because ChildFail's 127 could also come from a program that
  // ran.
  if (got == static_cast<ssize_t>(sizeof childErr)) {
    return {false, -1,
            "Programm " + program + " kann nicht gestartet werden: " + std::strerror(childErr)};
  }
  if (waited < 0)
    return {false, -1, std::string("Warten auf Programm fehlgeschlagen: ") + std::strerror(errno)};
  if (WIFEXITED(ws)) return {true, WEXITSTATUS(ws), {}};
  if (WIFSIGNALED(ws)) {
    // Follows the shell's convention: signal 9 gives 137.
    return {true, 128 + WTERMSIG(ws),
            "Programm " + program + " durch Signal " + std::to_string(WTERMSIG(ws)) + " beendet"};
  }
  return {true, -1, "Programm " + program + " unerwartet beendet"};
}

}  // namespace pixtra::platform
