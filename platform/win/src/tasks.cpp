/*
 * Starts programs as child processes and keeps one table from handle to process, which the lookups
 * and messages share. WinExec adds an entry after a successful start. The queries call Reap first,
 * so a task that has ended no longer counts as running. Entries stay in the table after the end,
 * so the exit code can still be asked for.
 */
#include "platform/win/tasks.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <csignal>
#include <cstring>
#include <map>

#include "platform/win/clipboard.h"
#include "platform/win/profile.h"

extern char** environ;

namespace pixtra::win {
namespace {

struct Task {
  pid_t pid = 0;
  std::string title;
  // Empty while the process runs. Reap fills it once, and after that the pid is neither waited for
  // nor signalled again.
  std::optional<int> exitCode;
};

std::map<unsigned, Task>& Tasks() {
  static std::map<unsigned, Task> tasks;
  return tasks;
}

// Collects the ends of the tasks without waiting.
void Reap() {
  for (auto& [handle, task] : Tasks()) {
    if (task.exitCode) continue;
    int status = 0;
    pid_t r = ::waitpid(task.pid, &status, WNOHANG);
    if (r == task.pid) {
      // A task ended by a signal reads as 128 plus the signal's number, so SIGINT (2) gives 130.
      task.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (r < 0) {
      task.exitCode = -1;
    }
  }
}

}  // namespace

std::string ProgramTitle(const std::filesystem::path& program) {
  std::filesystem::path info = program;
  // Appended to the whole name, not swapped for the extension: draw.exe is looked up as
  // draw.exe.pif.
  info += ".pif";
  return ProfileFile::Load(info).Get("Program", "Title").value_or("");
}

TaskStart WinExec(const std::filesystem::path& program, const std::vector<std::string>& args,
                  int /*show*/, const std::filesystem::path& directory) {
  TaskStart result;
  if (::access(program.c_str(), X_OK) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // The pointers lead into argv's strings, so argv must be complete before this loop and outlive
  // the spawn.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so errno plays no part here.
  int err = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    result.error = std::strerror(err);
    return result;
  }
  // Handles start above 0 because FindTaskWindow returns 0 for no match.
  static unsigned next = 32;
  result.handle = next++;
  Tasks()[result.handle] = Task{pid, ProgramTitle(program), std::nullopt};
  return result;
}

std::optional<int> TaskExitCode(unsigned handle) {
  Reap();
  auto it = Tasks().find(handle);
  // An unknown handle and a task still running both give an empty result.
  if (it == Tasks().end()) return std::nullopt;
  return it->second.exitCode;
}

std::vector<std::string> TopLevelWindowTitles() {
  std::vector<std::string> titles;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) titles.push_back(w->windowTitle().toStdString());
  }
  Reap();
  for (const auto& [handle, task] : Tasks()) {
    if (!task.exitCode && !task.title.empty()) titles.push_back(task.title);
  }
  return titles;
}

unsigned FindTaskWindow(const std::string& title) {
  Reap();
  // The map runs in handle order, so of several running tasks with the same title the lowest
  // handle wins.
  for (const auto& [handle, task] : Tasks()) {
    if (!task.exitCode && task.title == title) return handle;
  }
  return 0;
}

bool PostTaskMessage(unsigned window, unsigned message, unsigned wParam, long /*lParam*/) {
  Reap();
  auto it = Tasks().find(window);
  if (it == Tasks().end() || it->second.exitCode) return false;
  if (message == WM_SYSCOMMAND && wParam == kSysCommandPaste) {
    std::optional<std::string> text = GetClipboardText();
    if (text && text->find('\x03') != std::string::npos) ::kill(it->second.pid, SIGINT);
  }
  return true;
}

}  // namespace pixtra::win
