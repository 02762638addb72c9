#pragma once
// A program of the suite started in the background, for tests that signal
// it or run two at once: argument vector, its own TMPDIR (empty: as ours),
// working directory, and standard output and error into files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern "C" char** environ;

namespace pixtra::testsupport {

struct SpawnOptions {
  std::filesystem::path tmpdir;  // set as TMPDIR, even when empty; unset: ours
  bool setTmpdir = false;
  std::filesystem::path directory;  // working directory; empty: ours
  std::filesystem::path out = "/dev/null";
  std::filesystem::path err = "/dev/null";
  // In a process group of its own, as a shell's job: SignalGroup then
  // reaches it and its children, as Ctrl-C on its terminal would.
  bool ownGroup = false;
};

class SpawnedProgram {
 public:
  SpawnedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const SpawnOptions& o = {}) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    if (o.setTmpdir) env.push_back("TMPDIR=" + o.tmpdir.string());
    for (char** e = environ; *e; ++e) {
      if (!o.setTmpdir || std::string(*e).rfind("TMPDIR=", 0) != 0) env.push_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, o.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (!o.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (o.ownGroup) {
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ownGroup_ = o.ownGroup;
  }
  ~SpawnedProgram() {
    if (pid_ > 0) {
      ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
      Wait();
    }
  }
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }
  // To its whole process group (ownGroup only).
  void SignalGroup(int signal) const {
    if (pid_ > 0 && ownGroup_) ::kill(-pid_, signal);
  }
  // The exit status, 128 + n for signal n, -1 when it was not started.
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  bool ownGroup_ = false;
};

// Whether process `pid` holds open a file in `dir` that has no name yet: a
// result it is writing, named only when complete.
inline bool WritesUnnamedFileIn(pid_t pid, const std::filesystem::path& dir) {
  std::error_code ec;
  const std::string prefix = std::filesystem::canonical(dir, ec).string() + "/";
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code unreadable;
    const std::string file = std::filesystem::read_symlink(fd.path(), unreadable).string();
    if (file.rfind(prefix, 0) == 0 && file.ends_with(" (deleted)")) return true;
  }
  return false;
}

}  // namespace pixtra::testsupport
