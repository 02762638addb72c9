#pragma once
// RASTERWAIT, the wait window of the raster operations, as the engine sees
// it: the run state it shows, and an interface each front end implements
// (terminal progress line, Windows dialog, test double).

#include <cstdint>
#include <cstdio>
#include <string>

namespace pixtra::raster {

// The run state of a raster operation, read by the wait window.
struct RasterOpState {
  std::string lastMessage;       // text of the last failure, empty after success
  std::string operationName;     // "Filter 1", ..., "Dicken-Check"
  int passCounter = 0;           // every pass, each thinning half-pass too
  std::size_t currentRow = 0;    // row in hand of the current pass
  std::size_t height = 0;        // rows of the image in hand
  uint64_t processedPixels = 0;  // since the last display
  uint64_t lastDisplayMs = 0;    // MonotonicMilliseconds() of the last display
  bool rasterCancelRequested = false;
};

// Milliseconds of a steady clock; only differences mean anything.
uint64_t MonotonicMilliseconds();

class RasterWait {
 public:
  virtual ~RasterWait() = default;
  // The operation starts; the window shows itself.
  virtual void Open(RasterOpState& state) = 0;
  // Called once per row (the message pump); may set state.rasterCancelRequested.
  virtual void Pump(RasterOpState& state) = 0;
  // The operation has ended; the window goes.
  virtual void Close(RasterOpState& state) = 0;
  // A message box without owner.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
};

// What one timer tick of the window shows.
struct RasterWaitDisplay {
  std::string name;    // control 101
  std::string passes;  // control 104, "%d"
  std::string rate;    // control 105, "%d kPels/sec"
  int barLength = 0;   // height of control 103
};

// One timer tick at `nowMs`: the figures to show; resets the pixel count and
// the display time. A tick in the same millisecond as the last one counts as
// one millisecond.
RasterWaitDisplay RasterWaitTick(RasterOpState& state, uint64_t nowMs, int fullBarLength);

// The wait window on a terminal: a progress line rewritten in place every
// 700 ms on `out`, and messages as "caption: text" lines. It offers no cancel.
class TerminalRasterWait : public RasterWait {
 public:
  explicit TerminalRasterWait(std::FILE* out = stderr);
  void Open(RasterOpState& state) override;
  void Pump(RasterOpState& state) override;
  void Close(RasterOpState& state) override;
  void ShowMessage(const std::string& caption, const std::string& text) override;

 private:
  std::FILE* out_;
  uint64_t nextTickMs_ = 0;
  bool printed_ = false;
};

}  // namespace pixtra::raster
