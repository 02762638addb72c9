#pragma once
// A private work directory under the system's temporary directory (TMPDIR),
// named PREFIX-PID-XXXXXX and removed with everything in it at the end. A
// run killed outright cannot remove its own; RemoveStaleWork, called by a
// later run, removes those whose process is gone.

#include <filesystem>
#include <string>

namespace pixtra::platform {

class WorkDirectory {
 public:
  // Creates it; on failure path() is empty and message() says why.
  explicit WorkDirectory(const std::string& prefix);
  ~WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  // Absolute (TMPDIR may be relative and programs run inside it).
  const std::filesystem::path& path() const { return path_; }
  const std::string& message() const { return message_; }

 private:
  std::filesystem::path path_;
  std::string message_;
};

// Removes the entries PREFIX-PID-* of the temporary directory that belong to
// this user and whose process PID no longer exists. Returns how many.
int RemoveStaleWork(const std::string& prefix);

}  // namespace pixtra::platform
