/*
 * Gives a program a scratch directory that lives as long as a WorkDirectory object, and sweeps
 * away those that dead processes left behind. The constructor and the sweep take their base from
 * the same helper and must agree on the name form prefix-PID-random, because the number in a name
 * is what tells the sweep whether the maker still runs. The destructor removes the tree; the sweep
 * covers processes that ended without reaching it.
 */
#include "platform/work_directory.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

#include "platform/safe_file.h"

namespace pixtra::platform {

namespace {

// The temporary directory as the programs see it, absolute; empty with the
// reason when TMPDIR names nothing usable.
std::filesystem::path TemporaryDirectory(std::string& message) {
  const char* tmpdir = std::getenv("TMPDIR");
  std::filesystem::path base = tmpdir && *tmpdir ? tmpdir : "/tmp";
  std::error_code ec;
  base = std::filesystem::absolute(base, ec);
  struct stat st {};
  if (ec || ::stat(base.c_str(), &st) != 0) {
    message = "temporaeres Verzeichnis " + base.string() + ": " +
              SystemErrorPhrase(ec ? ec.value() : errno);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    message = "temporaeres Verzeichnis " + base.string() + ": ist kein Verzeichnis";
    return {};
  }
  return base;
}

// Signal 0 delivers nothing and only probes. ESRCH alone counts as gone, since EPERM means the
// process exists under another user. kill reads 0 and negative numbers as process groups, hence
// pid > 0.
bool ProcessGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

WorkDirectory::WorkDirectory(const std::string& prefix) {
  const std::filesystem::path base = TemporaryDirectory(message_);
  if (base.empty()) return;
  const std::string pattern =
      (base / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp overwrites the X characters in place, so it needs a writable copy with its own
  // terminating zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data())) {
    path_ = name.data();
  } else {
    message_ = "temporaeres Verzeichnis " + base.string() + ": " + SystemErrorPhrase(errno);
  }
}

WorkDirectory::~WorkDirectory() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

int RemoveStaleWork(const std::string& prefix) {
  std::string ignored;
  const std::filesystem::path base = TemporaryDirectory(ignored);
  if (base.empty()) return 0;
  const std::string head = prefix + "-";
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, head.size(), head) != 0) continue;
    const char* digits = name.c_str() + head.size();
    const char* stop = name.c_str() + name.size();
    pid_t pid = 0;
    auto [after, err] = std::from_chars(digits, stop, pid);
    // With prefix "job", "job-123-AbCdEf" yields 123 and stops at the second dash; "job-x-1" has
    // no number and "job-123" no dash, so both are left alone.
    if (err != std::errc() || after == digits || after == stop || *after != '-') continue;
    struct stat st {};
    // Only what we own, never through a link, and only of processes that are gone.
    if (::lstat(it->path().c_str(), &st) != 0 || st.st_uid != ::geteuid() || S_ISLNK(st.st_mode) ||
        !ProcessGone(pid)) {
      continue;
    }
    std::error_code gone;
    // On failure remove_all returns the largest unsigned value, which is also above 0, so the
    // error code has to be checked too.
    if (std::filesystem::remove_all(it->path(), gone) > 0 && !gone) ++removed;
  }
  return removed;
}

}  // namespace pixtra::platform
