/*
 * Shows the progress of a run as one terminal line that is overwritten in place, and passes cancel
 * requests to the run. Between opening and closing the progress window it holds a pointer to the
 * caller's board, so the board must outlive that span. Regular pump calls read the board's texts
 * and redraw at a limited rate.
 */
#include "vectoriser/terminal_front_end.h"

namespace pixtra::vectoriser {

TerminalFrontEnd::TerminalFrontEnd(std::FILE* out, bool redraw) : out_(out), redraw_(redraw) {}

std::string TerminalFrontEnd::ProgressLine() const {
  if (board_ == nullptr) return "";
  const auto& t = board_->texts;
  auto or0 = [](const std::string& s) { return s.empty() ? std::string("0") : s; };
  return "Zeile " + or0(t[kProgressRow]) + "/" + or0(t[kProgressY]) + "  Vektoren " +
         or0(t[kProgressLines]) + "  Beziers " + or0(t[kProgressBeziers]) + "  " + fifthLabel_ +
         " " + or0(t[kProgressFifth]);
}

void TerminalFrontEnd::Draw() {
  std::fprintf(out_, "\r%s", ProgressLine().c_str());
  std::fflush(out_);
  lineShown_ = true;
}

void TerminalFrontEnd::PumpPendingMessages() {
  if (board_ == nullptr) return;
  // Checked before the redraw test, so cancelling also works when redrawing is off.
  if (cancelSource_ != nullptr && cancelSource_->load()) board_->cancelRequested = true;
  if (!redraw_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < std::chrono::milliseconds(kVectorWaitTimerMs)) return;
  lastDraw_ = now;
  Draw();
}

void TerminalFrontEnd::OpenProgressWindow(ProgressBoard& board, const std::string& fifthLabel) {
  board_ = &board;
  board.cancelRequested = false;
  for (auto& text : board.texts) text.clear();
  fifthLabel_ = fifthLabel;
  lastDraw_ = std::chrono::steady_clock::now();
}

void TerminalFrontEnd::CloseProgressWindow() {
  if (board_ == nullptr) return;
  // The last state is drawn even with redraw off, but not if the scan never filled in the height.
  if (!board_->texts[kProgressY].empty()) Draw();
  if (lineShown_) std::fputc('\n', out_);
  lineShown_ = false;
  board_ = nullptr;
}

void TerminalFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  // Ends the progress line first, or the message would be appended to it.
  if (lineShown_) std::fputc('\n', out_);
  lineShown_ = false;
  std::fprintf(out_, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(out_);
}

}  // namespace pixtra::vectoriser
