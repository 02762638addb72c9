#pragma once
// Curve fitting shared by both tracing modes: a light smoothing of traced
// points and a least-squares fit of a chain of cubic Bezier segments to them.

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "vectoriser/geometry_sink.h"
#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {

inline constexpr int kOutlinePointCapacity = 2000;

// The points handed to the fitter; points[0 .. count-1] are valid.
struct OutlinePointBuffer {
  std::array<FitPoint, kOutlinePointCapacity> points{};
  int count = 0;

  void Clear() { count = 0; }
  // Appends one point; false (and nothing stored) when the buffer is full.
  bool Append(double x, double y);
};

// One cubic Bezier segment with the control polygon start, control1, control2,
// end, in whole pixels.
struct BezierSegment {
  PixelPoint start;
  PixelPoint control1;
  PixelPoint control2;
  PixelPoint end;
  friend bool operator==(const BezierSegment&, const BezierSegment&) = default;
};
std::ostream& operator<<(std::ostream& os, const BezierSegment& s);

inline constexpr int kBezierSegmentSlots = 250;
// Segments past this count overwrite the last slot without being counted.
inline constexpr int kBezierSegmentLimit = kBezierSegmentSlots - 1;

// The result of one FitBezierPath: segments[0 .. count-1], in path order.
struct BezierSegmentTable {
  std::array<BezierSegment, kBezierSegmentSlots> segments{};
  int count = 0;

  // Stores a segment; once kBezierSegmentLimit are stored, further ones land
  // in the spare slot uncounted and are lost.
  void Store(const BezierSegment& segment);
};

// The unrounded result of one FitBezierPathPrecise, with the same limit, and
// the points each segment was fitted to: segment i runs from the buffer's
// point lastPoint[i-1] (0 for the first) to point lastPoint[i].
struct RealSegmentTable {
  std::array<RealBezier, kBezierSegmentSlots> segments{};
  std::array<int, kBezierSegmentSlots> lastPoint{};
  int count = 0;

  void Store(const RealBezier& segment, int last);
};

struct BezierFitOptions {
  // Largest accepted squared distance, in pixels², between a point and the curve.
  double tolerance = 2.0;
  // opt_linienbedingung: distance up to which points count as on a straight line.
  double lineCondition = 2.0;
  // ShellValues::packSegments: merge nearly straight neighbours afterwards.
  bool packSegments = false;
  // FitBezierPathPrecise: whether a run is straight is decided on the real
  // points instead of on the points truncated to whole pixels.
  bool realStraightness = false;
  // A curve is accepted only when neither control arm is longer than the way
  // along its points; where a few points run nearly in line, the least
  // squares can ask for arms of any length, which take the curve far out and
  // back between two points (a hairline on the page). The fit splits instead.
  bool boundedArms = false;
  // FitBezierPathPrecise: the merge pass's distance, when not lineCondition (0).
  double mergeCondition = 0;
  // Called once per fitting level to keep the caller's window alive; may be empty.
  std::function<void()> pumpMessages;
};

// One smoothing pass with weight w: every point but the first and the last
// moves towards its two neighbours (taken before the pass) by w of each
// difference. Buffers of fewer than three points stay as they are.
void SmoothPointBuffer(OutlinePointBuffer& buffer, double w);

// Fits a chain of cubic Bezier segments to buffer.points[0 .. count-1] and
// puts it into table (cleared first). Any non-empty buffer yields at least
// one segment; an empty one yields none.
void FitBezierPath(const OutlinePointBuffer& buffer, const BezierFitOptions& options,
                   BezierSegmentTable& table);

// The same fit without rounding: the curves as fitted, the joint and merge
// passes on real values. Whether the run is straight is decided as above.
void FitBezierPathPrecise(const OutlinePointBuffer& buffer, const BezierFitOptions& options,
                          RealSegmentTable& table);

// The fits of the pieces of one outline, in order: the points they were
// fitted to (each piece's first point is the one before's last, held once)
// and their segments, segment i fitted to points[lastPoint[i-1] .. lastPoint[i]]
// (from point 0 for the first).
struct FittedChain {
  std::vector<FitPoint> points;
  std::vector<RealBezier> segments;
  std::vector<int> lastPoint;
  std::vector<int> cuts;  // where one piece ends and the next begins, in order

  void Clear();
  // Appends the fit FitBezierPathPrecise left in table for buffer, whose
  // first point is the chain's last when the chain is not empty.
  void Append(const OutlinePointBuffer& buffer, const RealSegmentTable& table);
};

struct ChainJoinOptions {
  // Largest squared distance, in pixels², of a point from a joined curve.
  double tolerance = 1.0;
  // Distance (LineDistance's measure) up to which points lie on a joined line.
  double lineCondition = 2.0;
  // A segment whose control points lie closer than this to its chord is a line.
  double straightControl = 0.01;
  // Pairs fitted to this many points or more are left as they are (by
  // default only those the fitter cannot hold).
  int maxPoints = kOutlinePointCapacity + 1;
};

// Joins neighbouring segments of a chain where two pieces meet, and the
// segment so joined with its neighbours, wherever one segment does for both:
// two lines whose points all lie within lineCondition of one chord become
// that line; any two become one curve, leaving and arriving along the outer
// tangents, when a fit of it keeps all their points within tolerance and its
// arms within the way along them. Repeated until no two neighbours join.
void JoinChainSegments(FittedChain& chain, const ChainJoinOptions& options);

// LineDistance on real points: |cross product| / max(|dx|, |dy|) of p against
// the line q-r, the distance p-q when q == r.
double RealLineDistance(FitPoint p, FitPoint q, FitPoint r);

// The joint pass of a fit: at every joint the two neighbouring control points
// are turned onto one line through the joint, each keeping its distance.
void SmoothSegmentJoints(BezierSegmentTable& table);

// The merge pass of a fit: neighbours whose control points both lie closer
// than lineCondition to their chords, and whose joint lies closer than that
// to the chord of the pair, become one segment.
void MergeStraightSegments(BezierSegmentTable& table, double lineCondition);

}  // namespace pixtra::vectoriser
