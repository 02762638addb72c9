#include "vectoriser/run_log.h"

#include "platform/safe_file.h"

namespace pixtra::vectoriser {

bool RunLog::Open(const std::filesystem::path& path) {
  Close();
  // A fixed name in a directory others may write to: never through a link.
  file_ = platform::OpenWorkFile(path, "w", message_);
  return file_ != nullptr;
}

void RunLog::Entry(const std::string& text) {
  if (file_ == nullptr) return;
  std::fputs(text.c_str(), file_);
  std::fputs("\n\r", file_);
}

void RunLog::Finish() {
  Entry("End.");
  Close();
}

void RunLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace pixtra::vectoriser
