#pragma once
// Process-wide state of the raster code (file input and output, raster
// operations, preparation of the vectoriser input) and the small interface
// through which it reaches its front end: wait dialogs, message boxes and the
// message pump. The raster code never includes a toolkit header.

#include <string>

#include "raster/raster_op_state.h"

namespace pixtra::raster {

// Implemented by each front end: the Windows dialogs later, a progress line
// on stderr for command-line programs, a recording double in tests. The
// default does nothing.
class RasterFrontEnd {
 public:
  virtual ~RasterFrontEnd() = default;
  // Called once per row of long work; keeps the wait dialog alive. A front
  // end with an Abbrechen button sets rasterCancelRequested from here.
  virtual void PumpPendingMessages() {}
  // The INOUTWAIT dialog around a codec, showing the operation text
  // ("Bilddaten laden", "Bilddaten speichern") and the progress fraction.
  virtual void OpenInOutWait() {}
  virtual void CloseInOutWait() {}
  // The VORBEREITEN dialog while the vectoriser input bitmap is written.
  virtual void OpenPrepareWait() {}
  virtual void ClosePrepareWait() {}
  // The RASTERWAIT dialog around a raster operation; its timer shows `run`.
  virtual void OpenRasterWait(RasterOpState& /*run*/) {}
  virtual void CloseRasterWait() {}
  // A message box without owner with one OK button.
  virtual void ShowMessage(const std::string& /*text*/, const std::string& /*caption*/) {}
};

struct RasterState {
  // Why the last codec failed, in German; empty after success. Reset at the
  // start of each load and save.
  std::string lastRasterMessage;
  // Set by the Abbrechen button of a wait dialog; cleared at the start of each
  // load, save, raster operation and preparation. Work stops after the row in
  // hand and keeps what was done.
  bool rasterCancelRequested = false;
  // Progress of the work in hand, in [0, 1).
  double progressFraction = 0.0;
  // Text of the INOUTWAIT dialog.
  std::string operationText;
  // The raster operation in hand, as RASTERWAIT shows it.
  RasterOpState rasterOp;
  // Not owned; null means no front end (nothing shown, nothing pumped).
  RasterFrontEnd* frontEnd = nullptr;
};

// Progress fraction = done / (total + 1), then one pump of the messages.
void ReportProgress(RasterState& state, int done, int total);

// Width of the INOUTWAIT bar on a timer tick: fraction × full length + 1,
// truncated (the full length is the frame width minus 4).
int InOutWaitBarWidth(double progressFraction, int fullLength);

// One pump of the messages, when there is a front end.
void PumpPendingMessages(RasterState& state);

}  // namespace pixtra::raster
