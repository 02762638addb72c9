#include "raster/raster_wait.h"

#include <chrono>

namespace pixtra::raster {

namespace {
constexpr uint64_t kTickMs = 700;
constexpr int kTerminalBar = 20;
}  // namespace

uint64_t MonotonicMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

RasterWaitDisplay RasterWaitTick(RasterOpState& state, uint64_t nowMs, int fullBarLength) {
  RasterWaitDisplay display;
  display.name = state.operationName;
  display.passes = std::to_string(state.passCounter);
  const uint64_t elapsed = nowMs > state.lastDisplayMs ? nowMs - state.lastDisplayMs : 1;
  // Pixels per millisecond are thousands of pixels per second.
  display.rate = std::to_string(state.processedPixels / elapsed) + " kPels/sec";
  state.lastDisplayMs = nowMs;
  state.processedPixels = 0;
  const double share =
      static_cast<double>(state.currentRow) / static_cast<double>(state.height + 1);
  display.barLength = static_cast<int>(share * fullBarLength + 1);
  return display;
}

TerminalRasterWait::TerminalRasterWait(std::FILE* out) : out_(out) {}

void TerminalRasterWait::Open(RasterOpState&) {
  nextTickMs_ = MonotonicMilliseconds() + kTickMs;
  printed_ = false;
}

void TerminalRasterWait::Pump(RasterOpState& state) {
  const uint64_t now = MonotonicMilliseconds();
  if (now < nextTickMs_) return;
  nextTickMs_ = now + kTickMs;
  const RasterWaitDisplay d = RasterWaitTick(state, now, kTerminalBar + 1);
  std::string bar(static_cast<std::size_t>(d.barLength > kTerminalBar ? kTerminalBar : d.barLength),
                  '#');
  bar.resize(kTerminalBar, ' ');
  std::fprintf(out_, "\r%s  Durchläufe: %s  %s  [%s] ", d.name.c_str(), d.passes.c_str(),
               d.rate.c_str(), bar.c_str());
  std::fflush(out_);
  printed_ = true;
}

void TerminalRasterWait::Close(RasterOpState&) {
  if (printed_) std::fputc('\n', out_);
  printed_ = false;
}

void TerminalRasterWait::ShowMessage(const std::string& caption, const std::string& text) {
  std::fprintf(out_, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace pixtra::raster
