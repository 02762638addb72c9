#pragma once
// Front-end doubles for engine tests: records what the engine showed and can
// press "Abbrechen" when the progress window reaches a given row.

#include <string>
#include <utility>
#include <vector>

#include "vectoriser/run_front_end.h"

namespace pixtra::vectoriser::testing {

class RecordingFrontEnd : public RunFrontEnd {
 public:
  // Presses "Abbrechen" during the first pump that sees the Zeile text at `row`.
  explicit RecordingFrontEnd(int cancelAtRow = -1) : cancelAtRow_(cancelAtRow) {}

  void PumpPendingMessages() override {
    ++pumps;
    if (board_ == nullptr) return;
    const std::string& row = board_->texts[kProgressRow];
    if (!row.empty()) rowsSeen.push_back(std::stoi(row));
    if (cancelAtRow_ >= 0 && row == std::to_string(cancelAtRow_)) board_->cancelRequested = true;
  }
  void OpenProgressWindow(ProgressBoard& board, const std::string& fifthLabel) override {
    board_ = &board;
    board.cancelRequested = false;
    for (auto& t : board.texts) t.clear();
    label110 = fifthLabel;
    ++windowsOpened;
  }
  void CloseProgressWindow() override {
    if (board_ != nullptr) lastTexts = board_->texts;
    board_ = nullptr;
    ++windowsClosed;
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.emplace_back(text, caption);
  }
  // For tests that run the frame without opening the window.
  void Attach(ProgressBoard& board) { board_ = &board; }
  bool ShowsProgress() const override { return showsProgress; }

  bool showsProgress = true;

  int pumps = 0;
  int windowsOpened = 0;
  int windowsClosed = 0;
  std::string label110;
  std::vector<int> rowsSeen;
  std::array<std::string, kProgressFieldCount> lastTexts;
  std::vector<std::pair<std::string, std::string>> messages;  // text, caption

 private:
  int cancelAtRow_;
  ProgressBoard* board_ = nullptr;
};

}  // namespace pixtra::vectoriser::testing
