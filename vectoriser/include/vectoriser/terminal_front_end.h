#pragma once
// Front end of command-line programs: the progress window becomes one line on a
// terminal stream (stderr), refreshed at most every 500 ms; message boxes become
// lines "caption: text".

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "vectoriser/run_front_end.h"

namespace pixtra::vectoriser {

class TerminalFrontEnd : public RunFrontEnd {
 public:
  // `out` receives everything; `redraw` false prints only the final progress line.
  explicit TerminalFrontEnd(std::FILE* out = stderr, bool redraw = true);

  void PumpPendingMessages() override;
  void OpenProgressWindow(ProgressBoard& board, const std::string& fifthLabel) override;
  void CloseProgressWindow() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

  // A flag set asynchronously (by a SIGINT handler, say) that acts as "Abbrechen".
  void SetCancelSource(const std::atomic<bool>* flag) { cancelSource_ = flag; }

  // The progress line for the current texts, e.g. "Zeile 12/300  Vektoren 4  Beziers 0  Arcs 1".
  std::string ProgressLine() const;

 private:
  void Draw();

  std::FILE* out_;
  bool redraw_;
  ProgressBoard* board_ = nullptr;
  std::string fifthLabel_;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool lineShown_ = false;
  const std::atomic<bool>* cancelSource_ = nullptr;
};

}  // namespace pixtra::vectoriser
