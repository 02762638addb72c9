#pragma once
// The raster code's front end for command-line programs: a progress line on
// stderr (only when stderr is a terminal), messages as "caption: text" lines
// on stderr, and Ctrl-C or SIGTERM as the Abbrechen button.

#include <chrono>

#include "raster/raster_state.h"

namespace pixtra::raster {

class TerminalFrontEnd : public RasterFrontEnd {
 public:
  // Attaches itself to state (state.frontEnd) and, with catchInterrupt,
  // turns SIGINT and SIGTERM into rasterCancelRequested while it lives.
  explicit TerminalFrontEnd(RasterState& state, bool catchInterrupt = true);
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void PumpPendingMessages() override;
  void OpenInOutWait() override;
  void CloseInOutWait() override;
  void OpenPrepareWait() override;
  void ClosePrepareWait() override;
  void OpenRasterWait(RasterOpState& run) override;
  void CloseRasterWait() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

  // True once Ctrl-C was pressed (or SIGTERM came).
  static bool Interrupted();

 private:
  void Draw(bool force);
  void EndLine();

  RasterState& state_;
  bool catchInterrupt_;
  bool showProgress_;
  bool lineOpen_ = false;
  const char* label_ = "";
  RasterOpState* rasterOp_ = nullptr;  // while a raster operation runs
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace pixtra::raster
