/*
 * Runs one scan of a bitmap: ScanImage starts the run, lets the outline or the centre-line tracer
 * work on it, then finishes the drawing in the sink. Progress goes out as texts in the engine
 * state, filled from the sink's counters. BeginRow also pumps the front end's messages and reports
 * caught floating-point signals, so both happen while a scan is still going on.
 */
#include "vectoriser/trace_run.h"

#include <cstdlib>
#include <string>

#include "vectoriser/floating_point_guard.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {

TraceRun::TraceRun(EngineState& engine, RasterRowSource& image, RunFrontEnd& frontEnd,
                   const ShellValues& shell)
    : TraceRun(engine, image, frontEnd, shell, vafSink_) {}

TraceRun::TraceRun(EngineState& engine, RasterRowSource& image, RunFrontEnd& frontEnd,
                   const ShellValues& shell, GeometrySink& sink)
    : vafSink_(engine.vaf),
      image(image),
      vaf(engine.vaf),
      sink(sink),
      pen(sink),
      geometry(engine.geometry),
      options(engine.options),
      shell(shell),
      engine_(engine),
      frontEnd_(frontEnd),
      outputLimit_(engine.outputLimit.value_or(DefaultOutputLimit(image.width(), image.height()))) {
}

// A limit parsed from PIXTRA_OUTPUT_LIMIT wins over the size formula. A 3200 x 1000 image gets
// 3200000 / 32 + 100000 = 200000, an empty one 100000.
uint64_t DefaultOutputLimit(int width, int height) {
  uint64_t limit = 0;
  if (ParseByteCount(std::getenv("PIXTRA_OUTPUT_LIMIT"), limit)) return limit;
  // Widened before multiplying, as the product of two ints can pass the int range.
  const uint64_t pixels = uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0);
  return pixels / 32 + 100000;
}

void TraceRun::SetText(ProgressField field, long value) {
  engine_.progress.texts[field] = std::to_string(value);
}

void TraceRun::StartScan() {
  geometry.ClearCaches();
  sink.StartDrawing({image.width(), image.height(), image.xPixelsPerMetre(),
                     image.yPixelsPerMetre(), outlineMode()});
  SetText(kProgressX, image.width());
  SetText(kProgressY, image.height());
  SetText(kProgressLines, 0);
  SetText(kProgressBeziers, 0);
  SetText(kProgressFifth, 0);
  currentRow_ = 0;
  showsProgress_ = frontEnd_.ShowsProgress();
}

void TraceRun::BeginRow(int row) {
  currentRow_ = row;
  if (showsProgress_) SetText(kProgressRow, row);
  RefreshCounts();
}

void TraceRun::RefreshCounts() {
  if (!showsProgress_) {
    PumpPendingMessages();
    return;
  }
  const RunCounters& c = sink.counters();
  SetText(kProgressLines, c.lineCount);
  SetText(kProgressBeziers, c.bezierCount);
  SetText(kProgressFifth, outlineMode() ? c.objectCount : c.arcCount);
  PumpPendingMessages();
}

void TraceRun::PumpPendingMessages() {
  frontEnd_.PumpPendingMessages();
  FloatingPointGuard::ReportCaughtSignals();
}

void TraceRun::FinishScan() {
  // Puts the last row and the final counts into the texts even if progress was hidden during the
  // scan.
  showsProgress_ = true;
  SetText(kProgressRow, currentRow_);
  RefreshCounts();
  sink.FinishDrawing();
}

void ScanImage(TraceRun& run) {
  run.StartScan();
  if (run.outlineMode()) {
    ScanOutlines(run);
  } else {
    ScanCentreLines(run);
  }
  run.FinishScan();
}

}  // namespace pixtra::vectoriser
