// The outline-mode scan: finds the start of every outer boundary and every
// hole row by row and hands each to the outline tracer.

#include <span>

#include "outline_output.h"
#include "vectoriser/outline_tracer.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {

namespace {

// Where the scan stands within a row; every row starts outside.
enum class ScanState { kOutside, kOnOutline, kInside };

// Sinks of the tracer: pieces go to the fitter, the rest to the pen.
class OutlineRunSink {
 public:
  explicit OutlineRunSink(TraceRun& run) : run_(run), work_(run) {}
  void Pump() { run_.PumpPendingMessages(); }
  void Progress() { run_.RefreshCounts(); }
  void BeginObject() { run_.pen.BeginObject(); }
  void EndObject() { run_.pen.EndObject(); }
  void MoveTo(PixelPoint p) { run_.pen.MoveTo(p.x, p.y); }
  void Piece(std::span<const PixelPoint> points, bool closing) {
    if (!closing) run_.PumpPendingMessages();
    FitAndOutputOutlinePiece(run_, work_, points);
  }

 private:
  TraceRun& run_;
  OutlineFitWork work_;
};

// Two small squares in the top-right and bottom-left corners by which the
// host program registers the drawing on the image.
void WriteHostCornerMarks(GeometryPen& pen, int right, int bottom) {
  pen.MoveTo(right - 4, 0);
  pen.LineTo(right, 0);
  pen.LineTo(right, 4);
  pen.LineTo(right - 4, 4);
  pen.LineTo(right - 4, 0);
  pen.MoveTo(0, bottom - 4);
  pen.LineTo(0, bottom);
  pen.LineTo(4, bottom);
  pen.LineTo(4, bottom - 4);
  pen.LineTo(0, bottom - 4);
}

}  // namespace

void ScanOutlines(TraceRun& run) {
  RasterRowSource& image = run.image;
  const int lastRow = image.lastRow();
  const int lastColumn = image.lastColumn();
  if (run.shell.hostMode && image.width() > 16 && image.height() > 16)
    WriteHostCornerMarks(run.pen, lastColumn, lastRow);

  OutlineRunSink sink(run);
  const double cornerAngle = run.shell.cornerAngle;
  for (int row = 0; row <= lastRow; ++row) {
    run.BeginRow(row);
    ScanState state = ScanState::kOutside;
    for (int column = 0; column <= lastColumn; ++column) {
      if (run.StopNow()) break;
      if ((column & 3) == 0 && state != ScanState::kOnOutline) {
        // Outside, background is skipped four pixels at a time. Inside, whole
        // bytes of untraced ink change nothing either, so they are skipped too.
        int run4 = image.CountRun(row, column, state == ScanState::kOutside ? kBackgroundByte : 0);
        if (run4 >= 1) {
          column += 4 * run4;
          if (column > lastColumn) break;
        }
      }
      const int v = image.PixelAt(row, column);
      switch (state) {
        case ScanState::kOutside:
          if (v == 0) {
            TraceOutline(image, column, row, kOuterBoundary, run.geometry, cornerAngle, sink);
            state = ScanState::kOnOutline;
          } else if (v == 2) {
            state = ScanState::kOnOutline;
          }
          break;
        case ScanState::kOnOutline:
          if (v == 0)
            state = ScanState::kInside;
          else if (v == 1)
            state = ScanState::kOutside;
          break;
        case ScanState::kInside:
          if (v == 1) {
            // The hole's boundary starts at the ink pixel above. When that pixel
            // is not untraced ink the hole touches an outline traced before (its
            // boundary is there already, or it is met again further down), and a
            // trace from it would start on background or on a traced outline.
            const int above = image.PixelAt(row - 1, column);
            if (above == 0 || above == 3)
              TraceOutline(image, column, row - 1, kHoleBoundary, run.geometry, cornerAngle, sink);
            state = ScanState::kOutside;
          } else if (v == 2) {
            state = ScanState::kOnOutline;
          }
          break;
      }
    }
    if (run.StopAfterRow()) break;
  }
}

}  // namespace pixtra::vectoriser
