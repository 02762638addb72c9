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

RasterWaitDisplay RasterWaitTick(RasterOpState& run, uint64_t nowMs, int fullBarLength) {
  RasterWaitDisplay display;
  display.name = run.operationName;
  display.passes = std::to_string(run.passCounter);
  const uint64_t elapsed = nowMs > run.lastDisplayMs ? nowMs - run.lastDisplayMs : 1;
  // Pixels per millisecond are thousands of pixels per second.
  display.rate = std::to_string(run.processedPixels / elapsed) + " kPels/sec";
  run.lastDisplayMs = nowMs;
  run.processedPixels = 0;
  const double share = static_cast<double>(run.currentRow) / static_cast<double>(run.height + 1);
  display.barLength = static_cast<int>(share * fullBarLength + 1);
  return display;
}

TerminalRasterWait::TerminalRasterWait(std::FILE* out) : out_(out) {}

void TerminalRasterWait::OpenRasterWait(RasterOpState& run) {
  run_ = &run;
  nextTickMs_ = MonotonicMilliseconds() + kTickMs;
  printed_ = false;
}

void TerminalRasterWait::PumpPendingMessages() {
  if (run_ == nullptr) return;
  const uint64_t now = MonotonicMilliseconds();
  if (now < nextTickMs_) return;
  nextTickMs_ = now + kTickMs;
  const RasterWaitDisplay d = RasterWaitTick(*run_, now, kTerminalBar);
  std::string bar(static_cast<std::size_t>(d.barLength > kTerminalBar ? kTerminalBar : d.barLength),
                  '#');
  bar.resize(kTerminalBar, ' ');
  std::fprintf(out_, "\r%s  Durchläufe: %s  %s  [%s] ", d.name.c_str(), d.passes.c_str(),
               d.rate.c_str(), bar.c_str());
  std::fflush(out_);
  printed_ = true;
}

void TerminalRasterWait::CloseRasterWait() {
  if (printed_) std::fputc('\n', out_);
  printed_ = false;
  run_ = nullptr;
}

void TerminalRasterWait::ShowMessage(const std::string& text, const std::string& caption) {
  std::fprintf(out_, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace pixtra::raster
