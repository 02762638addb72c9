#pragma once
// The library front ends of the one-file commands, speaking the user's
// language.

#include <string>

#include "progress.h"
#include "raster/terminal_front_end.h"

namespace pixtra::cli {

// The raster terminal front end (Ctrl-C and SIGTERM as Abbrechen) with its
// messages looked up and its progress as one line on a terminal: the step in
// the user's language and how far it is, no rate figures.
class RasterTerminal : public raster::TerminalFrontEnd {
 public:
  explicit RasterTerminal(raster::RasterState& state, const std::string& name = "pixtra");
  void PumpPendingMessages() override;
  void OpenInOutWait() override;
  void CloseInOutWait() override { progress_.Done(); }
  void OpenPrepareWait() override;
  void ClosePrepareWait() override { progress_.Done(); }
  void OpenRasterWait(raster::RasterOpState& run) override;
  void CloseRasterWait() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

 private:
  raster::RasterState& state_;
  FileProgress progress_;
  raster::RasterOpState* op_ = nullptr;
  std::string opName_;
};

}  // namespace pixtra::cli
