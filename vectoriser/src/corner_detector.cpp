#include "vectoriser/corner_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {

std::ostream& operator<<(std::ostream& out, const CornerCandidate& c) {
  return out << "{(" << c.x << ", " << c.y << ") score " << c.score << " dev " << c.deviation
             << "}";
}

namespace {

// Moves every element one place to the front. Through a copy of fixed size,
// which the compiler keeps in registers: the shift as a loop becomes a call
// of memmove for every contour point.
template <typename T, std::size_t N>
void DropFirst(std::array<T, N>& a) {
  std::array<T, N - 1> rest;
  std::memcpy(rest.data(), &a[1], sizeof rest);
  std::memcpy(&a[0], rest.data(), sizeof rest);
}

}  // namespace

void CornerWindow::Push(PixelPoint p) {
  if (count == kSize) {
    DropFirst(points);
    --count;
  }
  points[count++] = p;
}

void CornerQueue::Append(const CornerCandidate& c) {
  if (count == kSize) {
    DropFirst(entries);
    --count;
  }
  entries[count++] = c;
}

void CornerQueue::RemoveUpTo(int last) {
  // `last` is inclusive, and an index at or past the end simply empties the queue.
  int keep = count - (last + 1);
  if (keep <= 0) {
    count = 0;
    return;
  }
  for (int i = 0; i < keep; ++i) entries[i] = entries[last + 1 + i];
  count = keep;
}

namespace {

int16_t Trunc(double v) { return static_cast<int16_t>(static_cast<int>(v)); }

// |c| / m for the small quotients a leg of the window gives, worked out once
// by the same double division LineDistance does.
constexpr int kQuotientDivisors = 8, kQuotientNumerators = 64;
constexpr std::array<std::array<double, kQuotientNumerators>, kQuotientDivisors> BuildQuotients() {
  std::array<std::array<double, kQuotientNumerators>, kQuotientDivisors> q{};
  for (int m = 1; m < kQuotientDivisors; ++m)
    for (int c = 0; c < kQuotientNumerators; ++c)
      q[size_t(m)][size_t(c)] = static_cast<double>(c) / m;
  return q;
}
constexpr auto kQuotients = BuildQuotients();

// The distances of a window's four inner points of one leg from the leg's chord.
using LegDistances = std::array<double, 4>;

// The LineDistance of each of points[0..3] from the line q-r, with the
// line's terms taken once and small quotients looked up. Inlined into the
// scoring of every window.
[[gnu::always_inline]] inline LegDistances DistancesFromLine(const PixelPoint* points, PixelPoint q,
                                                             PixelPoint r) {
  LegDistances d;
  const int32_t dx = r.x - q.x;
  const int32_t dy = r.y - q.y;
  const int32_t m = std::max(std::abs(dx), std::abs(dy));
  if (m == 0) {
    for (size_t k = 0; k < 4; ++k) d[k] = PixelGeometry::LineDistance(points[k], q, r);
    return d;
  }
  auto numerator = [&](size_t k) {
    const int64_t c = int64_t{points[k].x - q.x} * dy - int64_t{dx} * (points[k].y - q.y);
    return c < 0 ? -c : c;
  };
  if (m < kQuotientDivisors) {
    const auto& quotients = kQuotients[size_t(m)];
    for (size_t k = 0; k < 4; ++k) {
      const int64_t a = numerator(k);
      d[k] = a < kQuotientNumerators ? quotients[size_t(a)] : static_cast<double>(a) / m;
    }
    return d;
  }
  for (size_t k = 0; k < 4; ++k) d[k] = static_cast<double>(numerator(k)) / m;
  return d;
}

// Each leg pushed out to the point four times its mean lies from P5, the
// sums taken to 16 bits: the first from P0, the second from P7.
PixelPoint PushedLeg(const CornerWindow& window, size_t from) {
  const auto& P = window.points;
  const int sx = P[from].x + P[from + 1].x + P[from + 2].x + P[from + 3].x;
  const int sy = P[from].y + P[from + 1].y + P[from + 2].y + P[from + 3].y;
  return PixelPoint{int16_t(int16_t(sx) - int16_t(3 * P[5].x)),
                    int16_t(int16_t(sy) - int16_t(3 * P[5].y))};
}

// The window's turning angle at P5 between its pushed-out legs, unsigned: its
// score's bound. Inlined into the step of every contour point.
[[gnu::always_inline]] inline double TurnBound(const CornerWindow& window,
                                               PixelGeometry& geometry) {
  return std::fabs(
      geometry.TurnAngle(PushedLeg(window, 0), window.points[5], PushedLeg(window, 7)));
}

// The mean deviation of both legs from straight (the distances of P1..P4 from
// P0-P5 and of P6..P9 from P5-P10, added in that order), and the score from the
// turn (TurnBound).
CornerCandidate Score(const CornerWindow& window, double turn) {
  const auto& P = window.points;
  const LegDistances first = DistancesFromLine(&P[1], P[0], P[5]);
  const LegDistances second = DistancesFromLine(&P[6], P[5], P[10]);
  const PixelPoint p5 = P[5];
  double f = 0;
  for (double d : first) f += d;
  for (double d : second) f += d;
  f /= 8;
  double score = turn - 20 * f;
  if (score < 0) score = 0;
  return {p5.x, p5.y, score, f};
}

// The same, with every distance from LineDistance.
CornerCandidate ScoreByLineDistance(const CornerWindow& window, PixelGeometry& geometry,
                                    PixelPoint a, PixelPoint b) {
  const auto& P = window.points;
  const PixelPoint p0 = P[0], p5 = P[5], p10 = P[10];
  const double e = geometry.TurnAngle(a, p5, b);
  double f = 0;
  for (int k = 1; k <= 4; ++k) f += PixelGeometry::LineDistance(P[size_t(k)], p0, p5);
  for (int k = 6; k <= 9; ++k) f += PixelGeometry::LineDistance(P[size_t(k)], p5, p10);
  f /= 8;
  double score = std::fabs(e) - 20 * f;
  if (score < 0) score = 0;
  return {p5.x, p5.y, score, f};
}

}  // namespace

CornerCandidate ScoreCornerWindow(const CornerWindow& window, PixelGeometry& geometry) {
  return Score(window, TurnBound(window, geometry));
}

namespace detail {

CornerCandidate ScoreCornerWindowReference(const CornerWindow& window, PixelGeometry& geometry) {
  std::array<double, CornerWindow::kSize> x{}, y{};
  for (size_t i = 0; i < x.size(); ++i) x[i] = window.points[i].x, y[i] = window.points[i].y;
  auto leg = [&](int from) {
    const auto f = size_t(from);
    double sx = x[f] + x[f + 1] + x[f + 2] + x[f + 3];
    double sy = y[f] + y[f + 1] + y[f + 2] + y[f + 3];
    return PixelPoint{Trunc(Trunc(sx) - Trunc(3 * x[5])), Trunc(Trunc(sy) - Trunc(3 * y[5]))};
  };
  return ScoreByLineDistance(window, geometry, leg(0), leg(7));
}

}  // namespace detail

namespace {

// The queue is full and its oldest score (or, not yet scored in full, the
// bound on it) is above cornerAngle.
bool CornerMayBeDue(const CornerQueue& queue, double cornerAngle) {
  return queue.count == CornerQueue::kSize && queue.entries[0].score > cornerAngle;
}

}  // namespace

int PickCorner(const CornerQueue& queue, double cornerAngle) {
  if (!CornerMayBeDue(queue, cornerAngle)) return -1;
  const auto& q = queue.entries;
  int n = 0;
  while (n + 1 < queue.count && q[n + 1].score >= q[n].score) ++n;
  double fn = q[n].deviation;
  double fp = n > 0 ? q[n - 1].deviation : 100;
  double fq = n + 1 < queue.count ? q[n + 1].deviation : 100;
  if (fp < fn && fp < fq && fp < 90) return n - 1;
  if (fq < fn && fq < fp && fq < 90) return n + 1;
  return n;
}

void CornerDetector::Complete(int i) {
  const size_t slot = (appended_ - uint64_t(queue_.count) + uint64_t(i)) % kKept;
  if (!pending_[slot]) return;
  // The entry's score so far is the window's turn.
  queue_.entries[size_t(i)] = Score(windows_[slot], queue_.entries[size_t(i)].score);
  pending_[slot] = false;
}

const CornerQueue& CornerDetector::queue() {
  for (int i = 0; i < queue_.count; ++i) Complete(i);
  return queue_;
}

bool CornerDetector::Take(PixelPoint p) {
  window_.Push(p);
  if (!window_.Full()) return false;
  const PixelPoint p5 = window_.points[5];
  const size_t slot = appended_++ % kKept;
  windows_[slot] = window_;
  pending_[slot] = true;
  queue_.Append({p5.x, p5.y, TurnBound(window_, geometry_), 0});
  // On the oldest score or its bound.
  return CornerMayBeDue(queue_, cornerAngle_);
}

bool CornerDetector::PickDue(PixelPoint& corner) {
  queue();
  const int c = PickCorner(queue_, cornerAngle_);
  if (c < 0) return false;
  corner = {queue_.entries[c].x, queue_.entries[c].y};
  queue_.RemoveUpTo(c + 2);
  return true;
}

}  // namespace pixtra::vectoriser
