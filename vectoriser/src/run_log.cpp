#include "vectoriser/run_log.h"

namespace pixtra::vectoriser {

bool RunLog::Open(const std::filesystem::path& path) {
  Close();
  file_ = std::fopen(path.c_str(), "w");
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
