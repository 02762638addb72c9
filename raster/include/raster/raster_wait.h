#pragma once
// What the RASTERWAIT dialog shows of a raster operation, and its terminal
// form: a progress line on stderr.

#include <cstdint>
#include <cstdio>
#include <string>

#include "raster/raster_op_state.h"
#include "raster/raster_state.h"

namespace pixtra::raster {

// Milliseconds of a steady clock; only differences mean anything.
uint64_t MonotonicMilliseconds();

// What one timer tick of the dialog shows.
struct RasterWaitDisplay {
  std::string name;    // control 101
  std::string passes;  // control 104, "%d"
  std::string rate;    // control 105, "%d kPels/sec"
  int barLength = 0;   // height of control 103
};

// One timer tick at `nowMs`: the figures to show; resets the pixel count and
// the display time. A tick in the same millisecond as the last one counts as
// one millisecond.
RasterWaitDisplay RasterWaitTick(RasterOpState& run, uint64_t nowMs, int fullBarLength);

// The raster operation wait on a terminal: while an operation runs, a line
// rewritten in place every 700 ms on `out`; messages as "caption: text"
// lines. It offers no cancel.
class TerminalRasterWait : public RasterFrontEnd {
 public:
  explicit TerminalRasterWait(std::FILE* out = stderr);
  void PumpPendingMessages() override;
  void OpenRasterWait(RasterOpState& run) override;
  void CloseRasterWait() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

 private:
  std::FILE* out_;
  RasterOpState* run_ = nullptr;
  uint64_t nextTickMs_ = 0;
  bool printed_ = false;
};

}  // namespace pixtra::raster
