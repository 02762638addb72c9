#include "vectoriser/trace_run.h"

#include <string>

#include "vectoriser/floating_point_guard.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {

TraceRun::TraceRun(EngineState& engine, RasterRowSource& image, RunFrontEnd& frontEnd,
                   const ShellValues& shell)
    : image(image),
      vaf(engine.vaf),
      pen(engine.vaf),
      geometry(engine.geometry),
      options(engine.options),
      shell(shell),
      engine_(engine),
      frontEnd_(frontEnd) {}

void TraceRun::SetText(ProgressField field, long value) {
  engine_.progress.texts[field] = std::to_string(value);
}

void TraceRun::StartScan() {
  vaf.ResetTotals();
  geometry.ClearCaches();
  vaf.WriteHeader(image.width(), image.height(), image.xPixelsPerMetre(), image.yPixelsPerMetre());
  for (uint8_t key : kVafCountKeys) vaf.WriteCountRecord(key);
  SetText(kProgressX, image.width());
  SetText(kProgressY, image.height());
  SetText(kProgressLines, 0);
  SetText(kProgressBeziers, 0);
  SetText(kProgressFifth, 0);
  currentRow_ = 0;
}

void TraceRun::BeginRow(int row) {
  currentRow_ = row;
  SetText(kProgressRow, row);
  RefreshCounts();
}

void TraceRun::RefreshCounts() {
  const RunCounters& c = vaf.counters();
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
  SetText(kProgressRow, currentRow_);
  RefreshCounts();
  vaf.FinishFile();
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
