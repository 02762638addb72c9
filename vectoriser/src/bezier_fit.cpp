#include "vectoriser/bezier_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {

std::ostream& operator<<(std::ostream& os, const FitPoint& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

std::ostream& operator<<(std::ostream& os, const RealBezier& b) {
  return os << "{" << b.start << " " << b.control1 << " " << b.control2 << " " << b.end << "}";
}

std::ostream& operator<<(std::ostream& os, const RealArc& a) {
  return os << "{" << a.start << " " << a.end << " centre " << a.centre << " r " << a.radius << " "
            << a.angle1 << ".." << a.angle2 << "}";
}

RealArc ArcOnGrid(const VafArc& arc) {
  auto p = [](VafPoint v) { return FitPoint{double(v.x), double(v.y)}; };
  return {p(arc.start),        p(arc.end),        p(arc.centre),
          double(arc.radiusX), arc.angle1 / 10.0, arc.angle2 / 10.0};
}

std::ostream& operator<<(std::ostream& os, const BezierSegment& s) {
  return os << "{" << s.start << " " << s.control1 << " " << s.control2 << " " << s.end << "}";
}

bool OutlinePointBuffer::Append(double x, double y) {
  if (count >= kOutlinePointCapacity) return false;
  points[count++] = {x, y};
  return true;
}

void BezierSegmentTable::Store(const BezierSegment& segment) {
  segments[count] = segment;
  if (count < kBezierSegmentLimit) ++count;
}

void RealSegmentTable::Store(const RealBezier& segment, int last) {
  segments[count] = segment;
  lastPoint[count] = last;
  if (count < kBezierSegmentLimit) ++count;
}

double RealLineDistance(FitPoint p, FitPoint q, FitPoint r) {
  const double dx = r.x - q.x;
  const double dy = r.y - q.y;
  const double m = std::max(std::fabs(dx), std::fabs(dy));
  if (m != 0) return std::fabs((p.x - q.x) * dy - dx * (p.y - q.y)) / m;
  return std::hypot(p.x - q.x, p.y - q.y);
}

void SmoothPointBuffer(OutlinePointBuffer& buffer, double w) {
  const int n = buffer.count;
  if (n < 3) return;
  FitPoint before = buffer.points[0];
  for (int i = 1; i <= n - 2; ++i) {
    const FitPoint here = buffer.points[i];
    const FitPoint after = buffer.points[i + 1];
    buffer.points[i] = {here.x + w * (before.x - here.x) + w * (after.x - here.x),
                        here.y + w * (before.y - here.y) + w * (after.y - here.y)};
    before = here;
  }
}

namespace {

struct Vec {
  double x = 0;
  double y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
Vec operator-(Vec a) { return {-a.x, -a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
Vec ToVec(const FitPoint& p) { return {p.x, p.y}; }
Vec ToVec(const PixelPoint& p) { return {double(p.x), double(p.y)}; }

// A zero vector has no direction and stays zero.
Vec Unit(Vec a) {
  const double len = Length(a);
  return len != 0 ? a * (1 / len) : a;
}

// Real to 16-bit coordinate. Out-of-range values (a near-singular fit can
// produce them) are clamped instead of wrapping into nonsense.
int16_t ClampToInt16(double v) {
  if (!(v > -32768.0)) return v != v ? 0 : -32768;
  if (v > 32767.0) return 32767;
  return int16_t(v);
}

int16_t RoundToInt16(double v) { return ClampToInt16(std::floor(v + 0.5)); }

PixelPoint TruncatedPoint(Vec v) { return {ClampToInt16(v.x), ClampToInt16(v.y)}; }

PixelPoint ToPixel(const FitPoint& p) { return {ClampToInt16(p.x), ClampToInt16(p.y)}; }

using Curve = std::array<Vec, 4>;

// One step of de Casteljau's construction: the point a share u of the way
// from a to b.
inline Vec Lerp(Vec a, Vec b, double u) { return a * (1 - u) + b * u; }

// Evaluates a Bezier curve of degree 3, 2 or 1 at u by repeated linear
// interpolation of its control points. Written out level by level, so that
// the control points stay in registers: this runs for every point on every
// fitting level.
template <int Degree>
inline Vec Evaluate(const Vec* control, double u) {
  static_assert(Degree >= 1 && Degree <= 3);
  if constexpr (Degree == 1) {
    return Lerp(control[0], control[1], u);
  } else if constexpr (Degree == 2) {
    return Lerp(Lerp(control[0], control[1], u), Lerp(control[1], control[2], u), u);
  } else {
    const Vec a = Lerp(control[0], control[1], u);
    const Vec b = Lerp(control[1], control[2], u);
    const Vec c = Lerp(control[2], control[3], u);
    return Lerp(Lerp(a, b, u), Lerp(b, c, u), u);
  }
}

double B0(double u) { return (1 - u) * (1 - u) * (1 - u); }
double B1(double u) { return 3 * u * (1 - u) * (1 - u); }
double B2(double u) { return 3 * u * u * (1 - u); }
double B3(double u) { return u * u * u; }

class CubicFitter {
 public:
  CubicFitter(const OutlinePointBuffer& buffer, const BezierFitOptions& options,
              RealSegmentTable& table)
      : points_(buffer.points.data()), n_(buffer.count), options_(options), table_(&table) {
    StepLengths();
  }
  // Over points[0 .. count-1] (count at most kOutlinePointCapacity), for
  // FitOne only: FitCubic needs a table.
  CubicFitter(const FitPoint* points, int count, const BezierFitOptions& options)
      : points_(points), n_(count), options_(options) {
    StepLengths();
  }

  void FitCubic(int first, int last, Vec t1, Vec t2) {
    if (options_.pumpMessages) options_.pumpMessages();

    if (last == first + 1) {
      const Vec p0 = P(first);
      const Vec p3 = P(last);
      const double d = Length(p3 - p0) / 3;
      StoreCurve({p0, p0 + t1 * d, p3 + t2 * d, p3}, last);
      return;
    }

    Curve curve;
    int split = 0;
    if (FitOne(first, last, t1, t2, curve, split)) {
      StoreCurve(curve, last);
      return;
    }

    const Vec ps = P(split);
    const Vec before = P(split >= 3 ? split - 3 : split - 1);
    const Vec after = P(split + 3 < n_ ? split + 3 : split + 1);
    const Vec tc = Unit((Unit(before - ps) - Unit(after - ps)) * 0.5);
    FitCubic(first, split, t1, tc);
    FitCubic(split, last, -tc, t2);
  }

  // One curve from first to last leaving along t1 and arriving along -t2:
  // true when it keeps every point within the tolerance (and, when the
  // options bound them, its arms within the way along the points).
  // Otherwise false, with the last curve tried and the point to split at.
  bool FitOne(int first, int last, Vec t1, Vec t2, Curve& curve, int& split) {
    return FitWithinTolerance(first, last, t1, t2, curve, split) &&
           (!options_.boundedArms || ArmsWithinWay(first, last, curve));
  }

  // The first curve of FitOne only, on chord-length parameters, without the
  // Newton steps: true when it keeps every point within the tolerance and
  // its arms within the way along the points.
  bool FitOnChords(int first, int last, Vec t1, Vec t2, Curve& curve) {
    ChordLengthParameters(first, last);
    curve = GenerateCurve(first, last, t1, t2);
    int split = 0;
    return MaxError(first, last, curve, split) < options_.tolerance &&
           ArmsWithinWay(first, last, curve);
  }

 private:
  bool FitWithinTolerance(int first, int last, Vec t1, Vec t2, Curve& curve, int& split) {
    const double e = options_.tolerance;
    ChordLengthParameters(first, last);
    curve = GenerateCurve(first, last, t1, t2);
    double error = MaxError(first, last, curve, split);
    if (error < e) return true;
    if (error >= e * e) {
      Reparameterise(first, last, curve);
      error = MaxError(first, last, curve, split);
    }
    if (error < e * e) {
      for (int i = 0; i < 7; ++i) {
        Reparameterise(first, last, curve);
        curve = GenerateCurve(first, last, t1, t2);
        error = MaxError(first, last, curve, split);
        if (error < e) return true;
      }
    }
    return false;
  }

  // The fit measures the points only at their parameters: an arm longer than
  // the whole way along the points swings the curve out between them.
  bool ArmsWithinWay(int first, int last, const Curve& curve) const {
    double way = 0;
    for (int i = first + 1; i <= last; ++i) way += step_[size_t(i)];
    return Length(curve[1] - curve[0]) <= way && Length(curve[2] - curve[3]) <= way;
  }

  Vec P(int i) const { return ToVec(points_[i]); }

  // Every range the fit tries walks the same steps between the points.
  void StepLengths() {
    for (int i = 1; i < n_; ++i) step_[size_t(i)] = Length(P(i) - P(i - 1));
  }

  void ChordLengthParameters(int first, int last) {
    u_[first] = 0;
    for (int i = first + 1; i <= last; ++i) u_[i] = u_[i - 1] + step_[size_t(i)];
    double total = u_[last];
    if (std::fabs(total) < 1e-08) total = 0.0001;
    for (int i = first + 1; i <= last; ++i) u_[i] /= total;
  }

  Curve GenerateCurve(int first, int last, Vec t1, Vec t2) const {
    const Vec p0 = P(first);
    const Vec p3 = P(last);
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (int i = first; i <= last; ++i) {
      const double u = u_[i];
      const Vec a1 = t1 * B1(u);
      const Vec a2 = t2 * B2(u);
      c00 += Dot(a1, a1);
      c01 += Dot(a1, a2);
      c11 += Dot(a2, a2);
      const Vec t = P(i) - (p0 * (B0(u) + B1(u)) + p3 * (B2(u) + B3(u)));
      x0 += Dot(a1, t);
      x1 += Dot(a2, t);
    }
    const double c10 = c01;
    double det = c00 * c11 - c10 * c01;
    if (det == 0) det = c00 * c11 * 1e-10;
    double alphaL = 4.0;
    double alphaR = 4.0;
    if (std::fabs(det) >= 1e-20) {
      alphaL = (x0 * c11 - x1 * c01) / det;
      alphaR = (c00 * x1 - c10 * x0) / det;
    }
    if (alphaL < 0 || alphaR < 0) alphaL = alphaR = Length(p3 - p0) / 3;
    return {p0, p0 + t1 * alphaL, p3 + t2 * alphaR, p3};
  }

  // Largest squared distance of an interior point from the curve, and where
  // to split: the last point with that distance, kept away from the ends.
  // Keeps each point's offset from the curve for Reparameterise, which
  // always follows with the same curve and parameters.
  double MaxError(int first, int last, const Curve& q, int& split) {
    const Curve curve = q;  // a copy the stores below cannot alias
    double max = 0;
    split = (first + last) / 2;
    for (int i = first + 1; i < last; ++i) {
      const Vec d = Evaluate<3>(curve.data(), u_[i]) - P(i);
      offset_[size_t(i)] = {d.x, d.y};
      const double dist = Dot(d, d);
      if (dist >= max) {
        max = dist;
        split = i;
      }
    }
    const int m = last - first + 1;
    const double h = double(split - first) / m;
    if (h < 0.1) {
      split = int(first + m * 0.25);
    } else if (h > 0.9) {
      split = int(last - m * 0.25);
    }
    return max;
  }

  // One Newton step towards the nearest curve point for every parameter.
  // Runs right after MaxError(first, last, q) on the same parameters, so the
  // interior points' offsets from q are the ones MaxError kept.
  void Reparameterise(int first, int last, const Curve& q) {
    Vec q1[3];
    Vec q2[2];
    for (int k = 0; k < 3; ++k) q1[k] = (q[k + 1] - q[k]) * 3;
    for (int k = 0; k < 2; ++k) q2[k] = (q1[k + 1] - q1[k]) * 2;
    for (int i = first; i <= last; ++i) {
      const double u = u_[i];
      const Vec diff = i == first || i == last ? Evaluate<3>(q.data(), u) - P(i)
                                               : Vec{offset_[size_t(i)].x, offset_[size_t(i)].y};
      const Vec d1 = Evaluate<2>(q1, u);
      const Vec d2 = Evaluate<1>(q2, u);
      const double num = Dot(diff, d1);
      const double den = Dot(d1, d1) + Dot(diff, d2);
      if (std::fabs(den) >= 1e-18) {
        u_[i] = u - num / den;
      } else if (num == 0 || den == 0) {
        // no step
      } else if ((num > 0) == (den > 0)) {
        u_[i] = u - 1e-05;
      } else {
        u_[i] = u + 1e-05;
      }
    }
  }

  void StoreCurve(const Curve& c, int last) {
    table_->Store({{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}}, last);
  }

  const FitPoint* points_;
  int n_;
  const BezierFitOptions& options_;
  RealSegmentTable* table_ = nullptr;
  // Written from first to last before they are read, so left uninitialised:
  // a fitter is made for every run of points.
  std::array<double, kOutlinePointCapacity> u_;
  std::array<double, kOutlinePointCapacity> step_;  // length of the step into each point
  struct Offset {
    double x, y;
  };
  std::array<Offset, kOutlinePointCapacity> offset_;
};

bool IsStraight(const OutlinePointBuffer& buffer, double lineCondition) {
  const int n = buffer.count;
  const PixelPoint first = ToPixel(buffer.points[0]);
  const PixelPoint last = ToPixel(buffer.points[n - 1]);
  for (int i = 1; i < n - 1; ++i) {
    if (PixelGeometry::LineDistance(ToPixel(buffer.points[i]), first, last) > lineCondition)
      return false;
  }
  return true;
}

double Distance(PixelPoint p, PixelPoint q, PixelPoint r) {
  return PixelGeometry::LineDistance(p, q, r);
}
double Distance(FitPoint p, FitPoint q, FitPoint r) { return RealLineDistance(p, q, r); }

PixelPoint Placed(Vec v, PixelPoint) { return TruncatedPoint(v); }
FitPoint Placed(Vec v, FitPoint) { return {v.x, v.y}; }

template <class Segment>
bool ControlsNearChord(const Segment& s, double lineCondition) {
  return Distance(s.control1, s.start, s.end) < lineCondition &&
         Distance(s.control2, s.start, s.end) < lineCondition;
}

// The joint pass over either table: whole pixels are truncated, reals kept.
template <class Table>
void TurnJoints(Table& table) {
  for (int k = 0; k + 1 < table.count; ++k) {
    auto& left = table.segments[k];
    auto& right = table.segments[k + 1];
    const Vec j = ToVec(left.end);
    const Vec a = ToVec(left.control2);
    const Vec b = ToVec(right.control1);
    // Coinciding control points give no direction; the joint stays as it is.
    if (a.x == b.x && a.y == b.y) continue;
    const Vec d = Unit(b - a);
    right.control1 = Placed(j + d * Length(b - j), right.control1);
    left.control2 = Placed(j - d * Length(a - j), left.control2);
  }
}

// Segment k becomes joined, standing for itself and segment k+1, which goes.
void JoinWithNext(BezierSegmentTable& table, int k, const BezierSegment& joined) {
  table.segments[k] = joined;
  for (int i = k + 1; i + 1 < table.count; ++i) table.segments[i] = table.segments[i + 1];
  --table.count;
}
void JoinWithNext(RealSegmentTable& table, int k, const RealBezier& joined) {
  table.segments[k] = joined;
  table.lastPoint[k] = table.lastPoint[k + 1];
  for (int i = k + 1; i + 1 < table.count; ++i) {
    table.segments[i] = table.segments[i + 1];
    table.lastPoint[i] = table.lastPoint[i + 1];
  }
  --table.count;
}

template <class Table>
void MergeStraight(Table& table, double lineCondition) {
  int k = 0;
  while (k < table.count - 1) {
    auto& left = table.segments[k];
    const auto& right = table.segments[k + 1];
    if (ControlsNearChord(left, lineCondition) && ControlsNearChord(right, lineCondition) &&
        Distance(left.end, left.start, right.end) < lineCondition) {
      JoinWithNext(table, k, {left.start, left.control1, right.control2, right.end});
    } else {
      ++k;
    }
  }
}

}  // namespace

// Turns every joint tangent-continuous, keeping both control points' distances.
void SmoothSegmentJoints(BezierSegmentTable& table) { TurnJoints(table); }

// Joins neighbours that are both nearly straight and meet nearly in line.
void MergeStraightSegments(BezierSegmentTable& table, double lineCondition) {
  MergeStraight(table, lineCondition);
}

namespace {

// The start and end tangents of a fit; opposite ones when the run is closed.
void EndTangents(const OutlinePointBuffer& buffer, Vec& t1, Vec& t2) {
  const int n = buffer.count;
  const FitPoint& p0 = buffer.points[0];
  const FitPoint& pn = buffer.points[n - 1];
  t1 = Unit(ToVec(buffer.points[3 < n ? 3 : 1]) - ToVec(p0));
  t2 = Unit(ToVec(buffer.points[n - 1 >= 3 ? n - 4 : n - 2]) - ToVec(pn));
  if (p0 == pn) {
    t1 = Unit(t1 - t2);
    t2 = -t1;
  }
}

bool IsStraightReal(const OutlinePointBuffer& buffer, double lineCondition) {
  const int n = buffer.count;
  for (int i = 1; i < n - 1; ++i) {
    if (RealLineDistance(buffer.points[i], buffer.points[0], buffer.points[n - 1]) > lineCondition)
      return false;
  }
  return true;
}

PixelPoint Rounded(const FitPoint& p) { return {RoundToInt16(p.x), RoundToInt16(p.y)}; }

}  // namespace

void FitBezierPath(const OutlinePointBuffer& buffer, const BezierFitOptions& options,
                   BezierSegmentTable& table) {
  table.count = 0;
  const int n = buffer.count;
  if (n <= 0) return;
  if (n <= 1 || IsStraight(buffer, options.lineCondition)) {
    const PixelPoint first = Rounded(buffer.points[0]);
    const PixelPoint last = Rounded(buffer.points[n - 1]);
    table.Store({first, first, last, last});
    return;
  }

  Vec t1, t2;
  EndTangents(buffer, t1, t2);
  // The recursion never reads what it stored, so fitting in reals and
  // rounding afterwards gives the same segments as rounding each one at once.
  RealSegmentTable curves;
  CubicFitter fitter(buffer, options, curves);
  fitter.FitCubic(0, n - 1, t1, t2);
  for (int i = 0; i < curves.count; ++i) {
    const RealBezier& c = curves.segments[i];
    table.segments[i] = {Rounded(c.start), Rounded(c.control1), Rounded(c.control2),
                         Rounded(c.end)};
  }
  table.count = curves.count;

  SmoothSegmentJoints(table);
  if (options.packSegments) MergeStraightSegments(table, options.lineCondition);
}

void FitBezierPathPrecise(const OutlinePointBuffer& buffer, const BezierFitOptions& options,
                          RealSegmentTable& table) {
  table.count = 0;
  const int n = buffer.count;
  if (n <= 0) return;
  const FitPoint& p0 = buffer.points[0];
  const FitPoint& pn = buffer.points[n - 1];
  // Straightness as the rounded fit decides it (so both fits cut a run
  // alike), or on the real points.
  const bool straight = options.realStraightness ? IsStraightReal(buffer, options.lineCondition)
                                                 : IsStraight(buffer, options.lineCondition);
  if (n <= 1 || straight) {
    table.Store({p0, p0, pn, pn}, n - 1);
    return;
  }
  Vec t1, t2;
  EndTangents(buffer, t1, t2);
  CubicFitter fitter(buffer, options, table);
  fitter.FitCubic(0, n - 1, t1, t2);
  TurnJoints(table);
  if (options.packSegments)
    MergeStraight(table,
                  options.mergeCondition > 0 ? options.mergeCondition : options.lineCondition);
}

void FittedChain::Clear() {
  points.clear();
  segments.clear();
  lastPoint.clear();
  cuts.clear();
}

void FittedChain::Append(const OutlinePointBuffer& buffer, const RealSegmentTable& table) {
  const int offset = points.empty() ? 0 : int(points.size()) - 1;
  if (!points.empty()) cuts.push_back(offset);
  for (int i = points.empty() ? 0 : 1; i < buffer.count; ++i) points.push_back(buffer.points[i]);
  for (int i = 0; i < table.count; ++i) {
    segments.push_back(table.segments[i]);
    lastPoint.push_back(offset + table.lastPoint[i]);
  }
}

namespace {

bool IsLine(const RealBezier& s, double straightControl) {
  return RealLineDistance(s.control1, s.start, s.end) < straightControl &&
         RealLineDistance(s.control2, s.start, s.end) < straightControl;
}

// The direction a segment leaves its start in; a line's is its chord's.
Vec StartTangent(const RealBezier& s) {
  const Vec start = ToVec(s.start);
  for (const FitPoint& p : {s.control1, s.control2, s.end}) {
    const Vec d = ToVec(p) - start;
    if (d.x != 0 || d.y != 0) return Unit(d);
  }
  return {};
}

// The direction from a segment's end back into it.
Vec EndTangent(const RealBezier& s) {
  return StartTangent({s.end, s.control2, s.control1, s.start});
}

// The one segment that does for left and right, fitted to points[0 ..
// count-1], the points both were fitted to; none when it takes two.
std::optional<RealBezier> JoinedSegment(const FitPoint* points, int count, const RealBezier& left,
                                        const RealBezier& right, const ChainJoinOptions& options) {
  const FitPoint& first = points[0];
  const FitPoint& last = points[count - 1];
  if (IsLine(left, options.straightControl) && IsLine(right, options.straightControl)) {
    bool straight = true;
    for (int i = 1; i + 1 < count && straight; ++i)
      straight = RealLineDistance(points[i], first, last) <= options.lineCondition;
    if (straight) return RealBezier{first, first, last, last};
  }
  BezierFitOptions fit;
  fit.tolerance = options.tolerance;
  CubicFitter fitter(points, count, fit);
  // Pairs that join are nearly all fitted on the first try; the Newton steps
  // would double the cost of the many that do not.
  Curve curve;
  if (!fitter.FitOnChords(0, count - 1, StartTangent(left), EndTangent(right), curve))
    return std::nullopt;
  return RealBezier{{curve[0].x, curve[0].y},
                    {curve[1].x, curve[1].y},
                    {curve[2].x, curve[2].y},
                    {curve[3].x, curve[3].y}};
}

}  // namespace

namespace {

// Segment k becomes joined, fitted up to where segment k+1 ended, which goes.
void ReplacePair(FittedChain& chain, size_t k, const RealBezier& joined) {
  chain.segments[k] = joined;
  chain.lastPoint[k] = chain.lastPoint[k + 1];
  chain.segments.erase(chain.segments.begin() + std::ptrdiff_t(k) + 1);
  chain.lastPoint.erase(chain.lastPoint.begin() + std::ptrdiff_t(k) + 1);
}

bool WithinJoinLimit(int count, const ChainJoinOptions& options) {
  return count < options.maxPoints && count <= kOutlinePointCapacity;
}

// Joins segments k and k+1 of the chain when one segment does for both.
bool JoinAt(FittedChain& chain, size_t k, const ChainJoinOptions& options) {
  const int from = k == 0 ? 0 : chain.lastPoint[k - 1];
  const int to = chain.lastPoint[k + 1];
  // Neighbours fitted in one piece were one range of the fit before it
  // split them, at a tolerance the join does not exceed: only pairs that
  // hold a cut are tried.
  const auto cut = std::upper_bound(chain.cuts.begin(), chain.cuts.end(), from);
  const bool acrossCut = cut != chain.cuts.end() && *cut < to;
  const int count = to - from + 1;
  if (!acrossCut || !WithinJoinLimit(count, options)) return false;
  const std::optional<RealBezier> joined = JoinedSegment(
      chain.points.data() + from, count, chain.segments[k], chain.segments[k + 1], options);
  if (joined) ReplacePair(chain, k, *joined);
  return joined.has_value();
}

// A closed chain turned to begin where its last segment begins, so that the
// last and the first segment are neighbours; where it began becomes a cut.
void StartAtLastSegment(FittedChain& chain) {
  const int n = int(chain.points.size());
  const int start = chain.lastPoint[chain.lastPoint.size() - 2];
  const int shift = n - 1 - start;  // where the old start lands
  std::vector<FitPoint> points(chain.points.begin() + start, chain.points.end());
  points.insert(points.end(), chain.points.begin() + 1, chain.points.begin() + start + 1);
  std::vector<int> cuts;
  for (int c : chain.cuts)
    if (c > start) cuts.push_back(c - start);
  cuts.push_back(shift);
  for (int c : chain.cuts)
    if (c < start) cuts.push_back(c + shift);
  std::rotate(chain.segments.begin(), chain.segments.end() - 1, chain.segments.end());
  chain.lastPoint.pop_back();
  for (int& last : chain.lastPoint) last += shift;
  chain.lastPoint.insert(chain.lastPoint.begin(), shift);
  chain.points = std::move(points);
  chain.cuts = std::move(cuts);
}

// Joins the last and the first segment of a closed chain round its start,
// which is where its first piece began; the chain then begins where the
// joined segment does. At least two segments stay.
void JoinRoundTheStart(FittedChain& chain, const ChainJoinOptions& options) {
  const auto& points = chain.points;
  if (chain.segments.size() < 3 || points.front() != points.back()) return;
  const int start = chain.lastPoint[chain.lastPoint.size() - 2];
  const int count = int(points.size()) - start + chain.lastPoint[0];
  if (!WithinJoinLimit(count, options)) return;
  std::vector<FitPoint> around(points.begin() + start, points.end());
  around.insert(around.end(), points.begin() + 1, points.begin() + chain.lastPoint[0] + 1);
  const std::optional<RealBezier> joined =
      JoinedSegment(around.data(), count, chain.segments.back(), chain.segments.front(), options);
  if (!joined) return;
  StartAtLastSegment(chain);
  ReplacePair(chain, 0, *joined);
  while (chain.segments.size() >= 3 && JoinAt(chain, 0, options)) {
  }
}

}  // namespace

void JoinChainSegments(FittedChain& chain, const ChainJoinOptions& options) {
  size_t k = 0;
  while (k + 1 < chain.segments.size()) {
    if (!JoinAt(chain, k, options)) ++k;
  }
  JoinRoundTheStart(chain, options);
}

}  // namespace pixtra::vectoriser
