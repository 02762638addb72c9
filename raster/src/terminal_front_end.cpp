/*
 * Shows the progress of raster operations on a single stderr line that is rewritten in place, and
 * turns an interrupt into a cancel request. The object registers itself in the shared RasterState;
 * an operation then opens a wait, pumps messages while it works and closes the wait again. Draw
 * takes its text from the running raster operation if there is one, else from the label and
 * progress fraction, and lineOpen_ records whether a line must be erased before other output.
 */
#include "raster/terminal_front_end.h"

#include <unistd.h>

#include <cstdio>

#include "platform/interrupt.h"
#include "raster/raster_wait.h"

namespace pixtra::raster {

namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(RasterState& state, bool catchInterrupt)
    : state_(state), catchInterrupt_(catchInterrupt), showProgress_(isatty(STDERR_FILENO) != 0) {
  state_.frontEnd = this;
  if (catchInterrupt_) platform::CatchInterrupts();
}

TerminalFrontEnd::~TerminalFrontEnd() {
  EndLine();
  if (catchInterrupt_) platform::ReleaseInterrupts();
  // Another front end may have registered since, so only this object's own entry is cleared.
  if (state_.frontEnd == this) state_.frontEnd = nullptr;
}

bool TerminalFrontEnd::Interrupted() { return platform::Interrupted(); }

void TerminalFrontEnd::PumpPendingMessages() {
  if (platform::Interrupted()) state_.rasterCancelRequested = true;
  Draw(false);
}

void TerminalFrontEnd::OpenInOutWait() {
  // Only the pointer is kept, so operationText must stay unchanged while this label is in use.
  label_ = state_.operationText.c_str();
  Draw(true);
}

void TerminalFrontEnd::CloseInOutWait() { EndLine(); }

void TerminalFrontEnd::OpenPrepareWait() {
  label_ = "Rasterdaten werden vorbereitet";
  state_.progressFraction = 0.0;
  Draw(true);
}

void TerminalFrontEnd::ClosePrepareWait() { EndLine(); }

void TerminalFrontEnd::OpenRasterWait(RasterOpState& run) {
  rasterOp_ = &run;
  Draw(true);
}

void TerminalFrontEnd::CloseRasterWait() {
  rasterOp_ = nullptr;
  EndLine();
}

void TerminalFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  EndLine();
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void TerminalFrontEnd::Draw(bool force) {
  if (!showProgress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < kRedrawPeriod) return;
  lastDraw_ = now;
  if (rasterOp_) {
    const RasterWaitDisplay d = RasterWaitTick(*rasterOp_, MonotonicMilliseconds(), 100);
    std::fprintf(stderr, "\r%s  Durchläufe: %s  %s %3d%%\033[K", d.name.c_str(), d.passes.c_str(),
                 d.rate.c_str(), d.barLength - 1);
  } else {
    std::fprintf(stderr, "\r%s %3d%%", label_, static_cast<int>(state_.progressFraction * 100.0));
  }
  std::fflush(stderr);
  lineOpen_ = true;
}

void TerminalFrontEnd::EndLine() {
  // Without a terminal Draw never opens a line, so no escape codes reach a redirected stderr.
  if (!lineOpen_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  lineOpen_ = false;
}

}  // namespace pixtra::raster
