/*
 * Turns the state of a raster operation into progress steps and passes an interrupt on as a cancel
 * request. The open and close calls bracket a phase, and PumpPendingMessages refreshes the display
 * in between. op_ is borrowed and set only from OpenRasterWait to CloseRasterWait.
 */
#include "front_ends.h"

#include <unistd.h>

#include "messages.h"

namespace pixtra::cli {

RasterTerminal::RasterTerminal(raster::RasterState& state, const std::string& name)
    : raster::TerminalFrontEnd(state),
      state_(state),
      progress_(isatty(STDERR_FILENO) ? ProgressMode::kLive : ProgressMode::kOff, name) {}

void RasterTerminal::PumpPendingMessages() {
  if (Interrupted()) state_.rasterCancelRequested = true;
  // The operation names itself only once it runs.
  if (op_ && op_->operationName != opName_) {
    opName_ = op_->operationName;
    progress_.Step(TrMessage(opName_));
  }
  // A positive height also guards the division: row 50 of 200 gives 0.25.
  if (op_ && op_->height > 0) {
    progress_.Update(static_cast<double>(op_->currentRow) / static_cast<double>(op_->height),
                     Format(Tr("Durchlauf %d"), op_->passCounter));
  } else {
    progress_.Update(state_.progressFraction);
  }
}

void RasterTerminal::OpenInOutWait() { progress_.Step(TrMessage(state_.operationText)); }

void RasterTerminal::OpenPrepareWait() { progress_.Step(Tr("Rasterdaten werden vorbereitet")); }

void RasterTerminal::OpenRasterWait(raster::RasterOpState& run) {
  op_ = &run;
  // Forgetting the name lets a second operation of the same name announce its step again.
  opName_.clear();
}

void RasterTerminal::CloseRasterWait() {
  op_ = nullptr;
  progress_.Done();
}

void RasterTerminal::ShowMessage(const std::string& text, const std::string& caption) {
  progress_.Message(TrMessage(caption) + ": " + TrMessage(text));
}

}  // namespace pixtra::cli
