#pragma once
// Programs started the way WinExec starts them, and the desktop's top-level
// windows as a program finds them by title. A program has no window of its
// own here: a program-information file next to it ("NAME.pif", section
// [Program], key Title=) gives the title its window would carry, and the
// window is listed for as long as the program runs. The paste command of
// such a window types the clipboard text into the program; a Ctrl-C
// reaches it as SIGINT.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pixtra::win {

constexpr int SW_SHOWMINIMIZED = 2;
// WM_SYSCOMMAND's paste command of a DOS program's window.
constexpr unsigned WM_SYSCOMMAND = 0x0112;
constexpr unsigned kSysCommandPaste = 0xFFF1;

struct TaskStart {
  unsigned handle = 0;  // > 31 when the program started
  std::string error;    // why not, otherwise
};

// Starts `program` with `args` (an argument vector; no command processor)
// in `directory` (empty: ours) and returns at once; input from /dev/null.
TaskStart WinExec(const std::filesystem::path& program, const std::vector<std::string>& args,
                  int show, const std::filesystem::path& directory = {});

// The exit status of a task once it has ended (128 + n for signal n);
// nothing while it runs or for an unknown handle.
std::optional<int> TaskExitCode(unsigned handle);

// The titles of the top-level windows, first to last: the program's own
// visible ones, then those of the running tasks that have a title.
std::vector<std::string> TopLevelWindowTitles();

// The running task whose window carries `title`; 0 for none.
unsigned FindTaskWindow(const std::string& title);

// A message posted to a task's window. The paste command types the
// clipboard text into the task: a Ctrl-C (character 3) interrupts it.
// False when there is no such task.
bool PostTaskMessage(unsigned window, unsigned message, unsigned wParam, long lParam);

// The title a program's information file gives it; empty without one.
std::string ProgramTitle(const std::filesystem::path& program);

}  // namespace pixtra::win
