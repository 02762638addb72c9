/*
 * Runs other programs as children and reports how they ended, and maps old DOS program names to
 * the programs that lie beside this one. RunProgram prepares words, paths and descriptors, forks,
 * and learns through a close-on-exec status pipe whether exec happened: an errno in the pipe means
 * no, end of file means yes. With a console, Converse then carries bytes both ways until the child
 * has been waited for; without one the parent just waits. Each outcome but a throwing console ends
 * up in a ProgramResult.
 */
#include "platform/program_start.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "platform/program_directory.h"

namespace pixtra::platform {

namespace {

// `dos` is upper case and has no extension, because CompanionForDosName compares it with a name
// already brought into that form.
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

// Changes ASCII letters only, whatever the locale; other bytes pass through.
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
  // The parent takes a whole int from this pipe as the sign that the program was not started.
  ssize_t ignored = ::write(fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Skips descriptors that are -1 and leaves -1 behind, so a descriptor may be listed before it was
// opened or after it was closed.
void CloseAll(std::initializer_list<int*> fds) {
  for (int* fd : fds) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// Passes what the program writes to the console and what the console hands
// over to the program, until the program has ended; false when waiting for
// it failed. `input` is closed on the way.
bool Converse(pid_t pid, int output, int& input, ProgramConsole& console, int& ws) {
  ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
  // The end of the output is not the end of the program: it may close its output and run on, and
  // then only waitpid ends the loop.
  bool outputOpen = true;
  // Reads until the pipe is empty for now, which relies on O_NONBLOCK; a blocking read would stall
  // input and interrupts.
  auto drain = [&] {
    char buffer[4096];
    while (outputOpen) {
      const ssize_t n = ::read(output, buffer, sizeof buffer);
      if (n > 0) {
        console.Output(std::string_view(buffer, static_cast<size_t>(n)));
      } else if (n == 0) {
        outputOpen = false;
      } else if (errno != EINTR) {
        break;  // nothing more just now
      }
    }
  };
  try {
    for (;;) {
      // The 10 ms limit keeps input, interrupts and waitpid served while the program is silent.
      // Once the output has ended, poll watches nothing and is just the pause.
      pollfd ready{output, POLLIN, 0};
      ::poll(&ready, outputOpen ? 1 : 0, 10);
      // Output first, so that the console has seen a question before it is asked for the answer.
      drain();
      const ProgramConsole::Input in = console.Poll();
      // Never blocks and never raises SIGPIPE: what the program does not
      // take any more is dropped.
      if (input >= 0 && !in.bytes.empty() &&
          ::send(input, in.bytes.data(), in.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
          errno == EPIPE) {
        CloseAll({&input});
      }
      // Comes after the send, so bytes handed over together with the end are still read before the
      // end of file.
      if (in.end) CloseAll({&input});
      if (in.interrupt) ::kill(pid, SIGINT);
      const pid_t waited = ::waitpid(pid, &ws, WNOHANG);
      if (waited == pid) break;
      if (waited < 0 && errno != EINTR) {
        CloseAll({&input});
        return false;
      }
    }
    // Stops at an empty pipe too, so a grandchild that keeps the pipe open does not hold up the
    // return.
    drain();  // what it wrote last
  } catch (...) {
    ::kill(pid, SIGTERM);
    // Waits for the end before the exception goes on, so that no zombie stays behind.
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    CloseAll({&input});
    throw;
  }
  CloseAll({&input});
  return true;
}

}  // namespace

std::optional<std::string> CompanionForDosName(std::string_view dosName) {
  std::string name = Upper(dosName);
  // A bare ".EXE" is not cut to an empty name; it finds nothing in the table. "skelett.exe"
  // becomes "SKELETT" and yields "skelett".
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".EXE") == 0)
    name.resize(name.size() - 4);
  for (const DosName& d : kDosNames) {
    if (name == d.dos) return std::string(d.ours);
  }
  return std::nullopt;
}

// Does not look whether the program exists; a missing one shows only when RunProgram reports the
// failed start.
std::optional<std::filesystem::path> DosProgramPath(std::string_view dosName) {
  std::optional<std::string> ours = CompanionForDosName(dosName);
  if (!ours) return std::nullopt;
  return CompanionPath(*ours);
}

// `started` is false with exit code -1 when the start or the waiting fails. An exception from the
// console passes through, after the child has been ended and waited for.
ProgramResult RunProgram(const ProgramStart& start) {
  // Everything the child needs is prepared before the fork.
  const std::string program = start.program.string();
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), start.args.begin(), start.args.end());
  // Points into the strings of `words`, which must not change from here until the exec.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string dir = start.directory.string();
  const std::string out = start.outputFile.string();
  const std::string input = !start.inputFile.empty() ? start.inputFile.string()
                            : start.noInput          ? "/dev/null"
                                                     : "";

  // With a console: the program reads from a socket (so a write to it
  // never raises SIGPIPE) and writes into a pipe.
  int status[2] = {-1, -1}, keys[2] = {-1, -1}, screen[2] = {-1, -1};
  // Without a console `keys` and `screen` stay -1, which CloseAll skips.
  if (::pipe2(status, O_CLOEXEC) != 0 ||
      (start.console && (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, keys) != 0 ||
                         ::pipe2(screen, O_CLOEXEC) != 0))) {
    const int err = errno;
    CloseAll({&status[0], &status[1], &keys[0], &keys[1], &screen[0], &screen[1]});
    return {false, -1, std::string("Programm kann nicht gestartet werden: ") + std::strerror(err)};
  }
  // Puts our own buffered text ahead of the program's where both write to the same place.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    CloseAll({&status[0], &status[1], &keys[0], &keys[1], &screen[0], &screen[1]});
    return {false, -1, std::string("Programm kann nicht gestartet werden: ") + std::strerror(err)};
  }
  if (pid == 0) {
    ::close(status[0]);
    // Comes before the opens and the exec, so relative output, input and program paths count from
    // the new directory.
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ChildFail(status[1], errno);
    if (start.console) {
      if (::dup2(keys[1], STDIN_FILENO) < 0 || ::dup2(screen[1], STDOUT_FILENO) < 0 ||
          ::dup2(screen[1], STDERR_FILENO) < 0) {
        ChildFail(status[1], errno);
      }
    } else if (!out.empty()) {
      // Both outputs share one open file and thus one offset, so neither overwrites the other.
      int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
        ChildFail(status[1], errno);
      }
    }
    if (!start.console && !input.empty()) {
      int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ChildFail(status[1], errno);
    }
    ::execv(program.c_str(), argv.data());
    ChildFail(status[1], errno);
  }
  // Our copies of the child's ends must go: with status[1] still open here the read below would
  // never see end of file.
  CloseAll({&status[1], &keys[1], &screen[1]});
  int childErr = 0;
  ssize_t got;
  do {
    got = ::read(status[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  ::close(status[0]);
  const bool execFailed = got == static_cast<ssize_t>(sizeof childErr);

  int ws = 0;
  pid_t waited = pid;
  if (start.console && !execFailed) {
    bool ended = false;
    try {
      ended = Converse(pid, screen[0], keys[0], *start.console, ws);
    } catch (...) {
      // Converse has closed keys[0] by then; only the output end is left.
      CloseAll({&screen[0]});
      throw;
    }
    CloseAll({&screen[0]});
    if (!ended) waited = -1;
  } else {
    CloseAll({&keys[0], &screen[0]});
    do {
      waited = ::waitpid(pid, &ws, 0);
    } while (waited < 0 && errno == EINTR);
  }

  if (execFailed) {
    return {false, -1,
            "Programm " + program + " kann nicht gestartet werden: " + std::strerror(childErr)};
  }
  if (waited < 0)
    return {false, -1, std::string("Warten auf Programm fehlgeschlagen: ") + std::strerror(errno)};
  if (WIFEXITED(ws)) return {true, WEXITSTATUS(ws), {}};
  if (WIFSIGNALED(ws)) {
    // The shell's convention: SIGKILL, which is 9, gives 137.
    return {true, 128 + WTERMSIG(ws),
            "Programm " + program + " durch Signal " + std::to_string(WTERMSIG(ws)) + " beendet"};
  }
  return {true, -1, "Programm " + program + " unerwartet beendet"};
}

}  // namespace pixtra::platform
