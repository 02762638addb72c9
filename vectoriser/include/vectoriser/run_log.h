#pragma once
// The run's plain-text log ("trace.err"): each entry is its text followed by "\n\r".

#include <cstdio>
#include <filesystem>
#include <string>

namespace pixtra::vectoriser {

class RunLog {
 public:
  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  ~RunLog() { Close(); }

  // Creates (truncates) the log; false with message() when it cannot, and
  // entries then go nowhere.
  bool Open(const std::filesystem::path& path);
  const std::string& message() const { return message_; }
  void Entry(const std::string& text);
  // Writes the final "End." entry and closes.
  void Finish();
  void Close();

 private:
  std::FILE* file_ = nullptr;
  std::string message_;
};

}  // namespace pixtra::vectoriser
