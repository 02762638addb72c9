#pragma once
// What a tracing mode works with during one run, and the frame both modes share:
// StartScan, then the mode's row loop, then FinishScan. What the modes fit goes
// through `pen` to the run's GeometrySink: the VAF file by default, or any
// other sink (the converter's drawing, for instance).

#include "vectoriser/engine_state.h"
#include "vectoriser/geometry_pen.h"
#include "vectoriser/shell_values.h"
#include "vectoriser/vaf_sink.h"

namespace pixtra::vectoriser {

class TraceRun {
  VafSink vafSink_;  // first: `sink` and `pen` may refer to it

 public:
  // All references must outlive the run; `image` is open. Writes into the open
  // VAF file of engine.vaf.
  TraceRun(EngineState& engine, RasterRowSource& image, RunFrontEnd& frontEnd,
           const ShellValues& shell);
  // Hands everything to `sink` instead; engine.vaf is left alone.
  TraceRun(EngineState& engine, RasterRowSource& image, RunFrontEnd& frontEnd,
           const ShellValues& shell, GeometrySink& sink);

  RasterRowSource& image;
  VafWriter& vaf;
  GeometrySink& sink;
  GeometryPen pen;
  PixelGeometry& geometry;
  const VectoriserOptions& options;
  const ShellValues shell;  // corner angle, packSegments and host mode of the shell

  bool outlineMode() const { return options.opt_dtp_vek; }

  // Clears the geometry caches and starts the sink's drawing (for the VAF file: resets
  // counters, box and write flag, writes header, resolution and the four count records);
  // sets the X/Y texts and zeroes the count texts.
  void StartScan();
  // Before each scan row: the Zeile text, then RefreshCounts.
  void BeginRow(int row);
  // Count texts from the sink's counters (fifth: arcs, or objects in outline mode),
  // then PumpPendingMessages. The texts are left alone while the front end does not
  // show them (FinishScan sets them).
  void RefreshCounts();
  void PumpPendingMessages();
  // The scan ends after the current row: cancelled, a record failed to write, or the
  // output limit is reached.
  bool StopAfterRow() const {
    return engine_.progress.cancelRequested || sink.failed() || OverOutputLimit();
  }
  // Stop scanning columns at once: a record failed to write or the output limit is reached.
  bool StopNow() const { return sink.failed() || OverOutputLimit(); }
  // More lines, arcs and Beziers written than the run's limit allows (0: no limit).
  bool OverOutputLimit() const {
    if (outputLimit_ == 0) return false;
    const RunCounters& c = sink.counters();
    return uint64_t(c.lineCount) + uint64_t(c.arcCount) + uint64_t(c.bezierCount) > outputLimit_;
  }
  uint64_t outputLimit() const { return outputLimit_; }
  // A record failed to write: stop scanning columns at once.
  bool vafWriteFailed() const { return sink.failed(); }
  // Refreshes the texts with the last row begun, then finishes the sink's drawing (the VAF
  // file: patches counts and box).
  void FinishScan();

  int currentRow() const { return currentRow_; }
  RunFrontEnd& frontEnd() { return frontEnd_; }

 private:
  void SetText(ProgressField field, long value);

  EngineState& engine_;
  RunFrontEnd& frontEnd_;
  int currentRow_ = 0;
  uint64_t outputLimit_ = 0;
  bool showsProgress_ = true;
};

}  // namespace pixtra::vectoriser
