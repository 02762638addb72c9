#pragma once
// The two bodies of a run. Each is called between TraceRun::StartScan and
// TraceRun::FinishScan; it scans rows 0..lastRow calling run.BeginRow(row) first,
// stops after a row when run.StopAfterRow(), stops scanning columns at once when
// run.vafWriteFailed(), and writes what it finds through run.pen.

#include "vectoriser/trace_run.h"

namespace pixtra::vectoriser {

// Centre-line mode ("CAD-Vektorisierung"): one path per line of thin ink.
void ScanCentreLines(TraceRun& run);
// Outline mode ("DTP-Vektorisierung"): one object per outer boundary and per hole.
void ScanOutlines(TraceRun& run);

// The shared frame around the mode `run.options.opt_dtp_vek` selects.
void ScanImage(TraceRun& run);

}  // namespace pixtra::vectoriser
