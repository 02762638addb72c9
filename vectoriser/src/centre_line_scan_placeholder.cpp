// Scan of the centre-line mode until its tracer lands: visits every row with the shared
// cancel and write-failure rules and finds nothing to trace.

#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {

void ScanCentreLines(TraceRun& run) {
  for (int row = 0; row <= run.image.lastRow(); ++row) {
    run.BeginRow(row);
    if (run.StopAfterRow()) break;
  }
}

}  // namespace pixtra::vectoriser
