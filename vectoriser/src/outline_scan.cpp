// The outline-mode scan: finds the start of every outer boundary and every
// hole row by row and hands each to the outline tracer.

#include <span>
#include <vector>

#include "outline_output.h"
#include "vectoriser/ink_edge.h"
#include "vectoriser/outline_tracer.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {

namespace {

// On the ink's edge the fit works to a fraction of a pixel: the smoothing,
// the straightness and fitting tolerances and the merge pass's distance as
// shares of the whole-pixel values, the tolerance of the join over a whole
// outline as a share of the fit's (measured against potrace on glyphs,
// circuit drawings and filled shapes: bench/outlines_vs_potrace.py). The
// join takes away the segments that the light smoothing and the cuts at
// corners of small shapes would add; pairs of 32 points or more, which it
// hardly ever joins, it does not try.
constexpr double kInkEdgeSmoothingShare = 0.34;
constexpr double kInkEdgeLineShare = 0.3;
constexpr double kInkEdgeToleranceShare = 0.3;
constexpr double kInkEdgeMergeShare = 0.5;
constexpr double kInkEdgeJoinShare = 0.6;
constexpr int kInkEdgeJoinPoints = 32;

// Sinks of the tracer: pieces go to the fitter, the rest to the pen. For a
// sink that wants outlines on the ink's edge the pieces of an outline are
// gathered first: moving a point outward takes its neighbours on both sides,
// also across the cuts and round the start.
class OutlineRunSink {
 public:
  explicit OutlineRunSink(TraceRun& run)
      : run_(run), work_(run), onEdge_(run.sink.subPixel() && run.sink.outlinesOnInkEdge()) {
    if (onEdge_) {
      // The tolerances count whole pixels; on the ink's edge a stroke of two
      // or three pixels would pass a straightness test of two pixels as a
      // line of no width at all.
      work_.options.mergeCondition = work_.options.lineCondition * kInkEdgeMergeShare;
      work_.options.lineCondition *= kInkEdgeLineShare;
      work_.options.tolerance *= kInkEdgeToleranceShare;
      work_.smoothing = kInkEdgeSmoothingShare;
      work_.options.realStraightness = true;
      work_.options.boundedArms = true;
      join_.tolerance = work_.options.tolerance * kInkEdgeJoinShare;
      join_.lineCondition = work_.options.lineCondition;
      join_.straightControl = kOutlineStraightControl;
      join_.maxPoints = kInkEdgeJoinPoints;
    }
  }
  void SetSide(OutlineSide side) { side_ = side; }
  void Pump() { run_.PumpPendingMessages(); }
  void Progress() { run_.RefreshCounts(); }
  void BeginObject() {
    run_.pen.BeginObject();
    points_.clear();
    cuts_.clear();
  }
  void EndObject() {
    if (onEdge_) WriteOnInkEdge();
    run_.pen.EndObject();
  }
  void MoveTo(PixelPoint p) {
    if (!onEdge_) run_.pen.MoveTo(p.x, p.y);
  }
  void Piece(std::span<const PixelPoint> points, bool closing) {
    if (!closing) run_.PumpPendingMessages();
    if (!onEdge_) {
      FitAndOutputOutlinePiece(run_, work_, points);
      return;
    }
    for (size_t i = points_.empty() ? 0 : 1; i < points.size(); ++i)
      points_.push_back({double(points[i].x), double(points[i].y)});
    cuts_.push_back(points_.size() - 1);
  }

 private:
  void WriteOnInkEdge() {
    if (points_.empty()) return;
    const size_t closing = points_.size() - 1;
    if (points_.size() > 1 && points_.back() == points_.front()) points_.pop_back();
    const std::vector<FitPoint> edge = PointsOnInkEdge(points_, side_);
    if (points_.size() <= 2) {
      run_.pen.MoveTo(edge[0]);
      for (size_t i = 1; i <= edge.size(); ++i) run_.pen.LineTo(edge[i % edge.size()]);
      return;
    }
    const size_t n = edge.size();
    chain_.Clear();
    size_t from = 0;
    for (size_t cut : cuts_) {
      const size_t to = cut == closing ? n : cut;
      work_.buffer.Clear();
      for (size_t i = from; i <= to; ++i) work_.buffer.Append(edge[i % n].x, edge[i % n].y);
      FitPrecisePiece(work_);
      chain_.Append(work_.buffer, work_.precise);
      from = to;
    }
    JoinChainSegments(chain_, join_);
    // The join may have moved the start round the outline.
    run_.pen.MoveTo(chain_.points.front());
    for (const RealBezier& s : chain_.segments) WriteOutlineSegment(run_, s);
  }

  TraceRun& run_;
  OutlineFitWork work_;
  bool onEdge_;
  OutlineSide side_ = kOuterBoundary;
  std::vector<FitPoint> points_;  // the outline so far: pieces joined at their shared ends
  std::vector<size_t> cuts_;      // index in points_ of every piece's last point
  FittedChain chain_;             // the fitted pieces of the outline, joined before writing
  ChainJoinOptions join_;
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
  // A row is crossed from the left; where it passes from background into ink
  // an outer boundary begins, where it passes from ink into background a hole's,
  // unless an outline traced before has run along that crack already. The first
  // crack of every boundary in scan order is of that kind, so each is traced
  // once, whatever it touches.
  CrackMarks cracks(image.width(), image.height());
  std::vector<uint8_t> steps;  // each trace's pre-pass steps, the memory kept
  for (int row = 0; row <= lastRow; ++row) {
    run.BeginRow(row);
    cracks.BeginRow(row);
    bool ink = false;  // the pixel left of the column
    // Only writing can fail or reach the output limit: asked again after each trace.
    bool stop = run.StopNow();
    // Tracing marks ink as traced or as a corner but never turns background to
    // ink or back, so the row's crossings stay where they were.
    for (int column = image.NextCrossing(row, 0, ink); column <= lastColumn && !stop;
         column = image.NextCrossing(row, column + 1, ink)) {
      if (!cracks.Marked(column, row)) {
        if (!ink) {
          sink.SetSide(kOuterBoundary);
          TraceOutline(image, column, row, kOuterBoundary, run.geometry, cornerAngle, sink, &cracks,
                       &steps);
        } else if (image.PixelAt(row - 1, column) != 1) {
          // A hole's first pixel in scan order has ink above it, where its
          // boundary starts.
          sink.SetSide(kHoleBoundary);
          TraceOutline(image, column, row - 1, kHoleBoundary, run.geometry, cornerAngle, sink,
                       &cracks, &steps);
        }
        cracks.Mark(column, row);
        stop = run.StopNow();
      }
      ink = !ink;
    }
    if (run.StopAfterRow()) break;
  }
}

}  // namespace pixtra::vectoriser
