// Writes a simplified, curve-marked centre line through the pen: straight
// stretches as lines, each curve section as one arc or a Bezier chain.

#include "vectoriser/arc_fit.h"
#include "vectoriser/bezier_fit.h"
#include "vectoriser/process_path.h"

namespace pixtra::vectoriser {

namespace {

constexpr double kCentreLineBezierTolerance = 2.0;
constexpr double kSectionSmoothing[5] = {0.3, 0.3, 0.2, 0.2, 0.1};

// A joint ends one curve and starts the next, so both tests accept it.
bool IsCurveStart(int kind) { return kind == kCurveStart || kind == kCurveJoint; }
bool IsCurveEnd(int kind) { return kind == kCurveEnd || kind == kCurveJoint; }

VafPoint ToVaf(PixelPoint p) { return {p.x, p.y}; }

// A curve of three vertices is too short to be one: its vertices become line
// vertices (a joint stays the end or start of its other curve).
void UndoShortCurves(PathPointTable& table) {
  int p = table.NextVertex(-1);
  int m = p >= 0 ? table.NextVertex(p) : -1;
  int q = m >= 0 ? table.NextVertex(m) : -1;
  while (q >= 0) {
    if (IsCurveStart(table[p].cr) && table[m].cr == kInCurve && IsCurveEnd(table[q].cr)) {
      table[m].cr = kLineVertex;
      table[p].cr = table[p].cr == kCurveJoint ? kCurveEnd : kLineVertex;
      table[q].cr = table[q].cr == kCurveJoint ? kCurveStart : kLineVertex;
    }
    // The window moves on by one vertex even after a match. A joint at q that has just become a
    // start is p two steps later, so a chain of short curves is undone link by link.
    p = m;
    m = q;
    q = table.NextVertex(q);
  }
}

// A curve end directly followed by a curve start: the two curves meet halfway.
void JoinTouchingCurves(PathPointTable& table) {
  int first = table.NextVertex(-1);
  int second = first >= 0 ? table.NextVertex(first) : -1;
  while (second >= 0) {
    if (table[first].cr == kCurveEnd && table[second].cr == kCurveStart) {
      table[first].cr = kDropped;
      table[second].cr = kDropped;
      // With first = 4 and second = 9 the joint lands on point 6, which was dropped until now. For
      // direct neighbours, 4 and 5, it is point 4 itself, so both marks must be dropped before the
      // joint is set.
      const int middle = (first + second) / 2;
      table[middle].cr = kCurveJoint;
      first = middle;
    } else {
      first = second;
    }
    second = table.NextVertex(first);
  }
}

// Writes the curve section from s, and the sections chained to it by joints;
// returns the index of the last section's end.
int WriteCurveSections(TraceRun& run, const PathPointTable& table, int s) {
  const int n = table.count;
  OutlinePointBuffer buffer;
  BezierSegmentTable segments;
  RealSegmentTable realSegments;
  BezierFitOptions fit;
  fit.tolerance = kCentreLineBezierTolerance;
  fit.lineCondition = run.options.opt_linienbedingung;
  fit.packSegments = run.shell.packSegments;
  fit.pumpMessages = [&run] { run.PumpPendingMessages(); };
  while (true) {
    // The search begins behind s because a joint at s would itself count as an end. Without an end
    // mark the section runs to the last point.
    int end = s + 1;
    while (end < n - 1 && !IsCurveEnd(table[end].cr)) ++end;
    if (end >= n) end = n - 1;

    buffer.Clear();
    // All traced points of the section go into the fit, the dropped ones too, not just the
    // vertices.
    for (int i = s; i <= end; ++i) buffer.Append(table[i].x, table[i].y);

    const bool precise = run.sink.subPixel();
    std::optional<VafArc> arc;
    std::optional<RealArc> realArc;
    if (!run.options.opt_onlybeziers) {
      if (precise)
        realArc = FitArcPrecise(buffer);
      else
        arc = FitArc(buffer);
    }
    // An arc takes precedence. An empty result, or opt_onlybeziers, leads on to the Bezier chain;
    // smoothing changes the buffer in place and so waits until the arc has been tried on the raw
    // points.
    if (arc) {
      run.pen.ArcTo(*arc);
    } else if (realArc) {
      run.pen.ArcTo(*realArc);
    } else if (precise) {
      for (double w : kSectionSmoothing) SmoothPointBuffer(buffer, w);
      FitBezierPathPrecise(buffer, fit, realSegments);
      run.RefreshCounts();
      for (int k = 0; k < realSegments.count; ++k) {
        const RealBezier& b = realSegments.segments[size_t(k)];
        run.pen.BezierTo(b.start, b.end, b.control1, b.control2);
      }
    } else {
      for (double w : kSectionSmoothing) SmoothPointBuffer(buffer, w);
      FitBezierPath(buffer, fit, segments);
      run.RefreshCounts();
      for (int k = 0; k < segments.count; ++k) {
        const BezierSegment& b = segments.segments[size_t(k)];
        run.pen.BezierTo(ToVaf(b.start), ToVaf(b.end), ToVaf(b.control1), ToVaf(b.control2));
      }
    }
    // Puts the pen on the section's exact last table point, from which the next section or line
    // goes on.
    run.pen.MoveTo(table[end].x, table[end].y);
    if (table[end].cr != kCurveJoint || end >= n - 1) return end;
    s = end;
  }
}

}  // namespace

void WritePath(TraceRun& run, PathPointTable& table) {
  const int n = table.count;
  if (n == 0) return;
  // Short curves are undone first, so that their marks cannot be merged with a neighbouring curve
  // into a joint.
  if (run.options.smoothangle != 0) {
    UndoShortCurves(table);
    JoinTouchingCurves(table);
  }
  if (!run.options.conicbuild) {
    for (int i = 0; i < n; ++i) {
      // The comparison relies on the order of the cr values: every mark from kInCurve upwards
      // becomes a line vertex.
      if (table[i].cr >= kInCurve) table[i].cr = kLineVertex;
    }
  }

  // A path of one or two points is written without the object bracket.
  const bool bracketed = n > 2;
  if (bracketed) run.pen.BeginObject();
  run.pen.MoveTo(table[0].x, table[0].y);
  int i = 1;
  // The pen already stands on the curve's start, so no line leads to it. The call returns the
  // index of the curve's end, and the loop goes on behind it.
  if (table[0].cr == kCurveStart) i = WriteCurveSections(run, table, 0) + 1;
  for (; i < n; ++i) {
    if (table[i].cr == kLineVertex) {
      run.pen.LineTo(table[i].x, table[i].y);
    } else if (table[i].cr == kCurveStart) {
      run.pen.LineTo(table[i].x, table[i].y);
      // The loop's own increment then steps past the curve's end, which has already been written.
      i = WriteCurveSections(run, table, i);
    }
  }
  if (bracketed) run.pen.EndObject();
}

// Runs the stages on the caller's table, which is changed in place: the stages pass their choice
// on through the cr marks, and WritePath reads them at the end. Stale work fields have to go
// before the first stage.
void ProcessPath(TraceRun& run, PathPointTable& table) {
  if (table.count == 0) return;
  table.ClearWorkFields();
  SimplifyPath(run, table);
  if (run.options.conicon) RecogniseCurves(run.geometry, run.options, table);
  if (table.count > 500) run.RefreshCounts();
  if (run.options.smoothangle != 0) CleanStraightStretches(table);
  WritePath(run, table);
}

}  // namespace pixtra::vectoriser
