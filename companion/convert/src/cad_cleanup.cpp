// The CAD clean-up, one stage after the other: arcs and circles, ends
// joined, straight lines merged, corners made sharp, lines made level,
// loose ends moved onto what they stop short of.

#include "convert/cad_cleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "cad_paths.h"

namespace pixtra::convert {

namespace cad {

namespace {
constexpr double kDegree = std::numbers::pi / 180;
constexpr double kSame = 1e-9;  // points this close are one point
}  // namespace

double AngleAround(Point c, Point p) { return std::atan2(c.y - p.y, p.x - c.x) / kDegree; }

bool IsClosed(const Path& p) {
  return !p.segments.empty() &&
         Distance(StartOf(p.segments.front()), EndOf(p.segments.back())) < 1e-6;
}

ArcSegment ArcThrough(Point c, double r, Point from, Point to, bool ccw, bool full) {
  double a = AngleAround(c, from), b = AngleAround(c, to);
  if (full && Distance(from, to) < 1e-6) return {c, r, a, a + 360, from, to};
  double first = ccw ? a : b, last = ccw ? b : a;
  double sweep = std::fmod(last - first + 720, 360.0);
  if (sweep < 1e-9) sweep = full ? 360 : 1e-6;
  return {c, r, first, first + sweep, from, to};
}

namespace {
// Moves one end of `s` (the start when `start`) to p.
void MoveSegmentEnd(Segment& s, Point p, bool start) {
  if (auto* l = std::get_if<LineSegment>(&s)) {
    (start ? l->from : l->to) = p;
  } else if (auto* a = std::get_if<ArcSegment>(&s)) {
    if (IsFullCircle(*a)) return;  // a circle has no ends to move
    bool ccw = !ArcReversed(*a);
    Point from = start ? p : a->from, to = start ? a->to : p;
    // Ends that come together close a long arc into a circle, never a short one.
    *a = ArcThrough(a->centre, a->radius, from, to, ccw, ArcSweep(*a) > 180);
  } else {
    auto& b = std::get<BezierSegment>(s);
    Point& end = start ? b.from : b.to;
    Point& control = start ? b.control1 : b.control2;
    control = {control.x + p.x - end.x, control.y + p.y - end.y};
    end = p;
  }
}
}  // namespace

void SetStart(Segment& s, Point p) { MoveSegmentEnd(s, p, true); }
void SetEnd(Segment& s, Point p) { MoveSegmentEnd(s, p, false); }

Segment Reversed(const Segment& s) {
  if (const auto* l = std::get_if<LineSegment>(&s)) return LineSegment{l->to, l->from};
  if (const auto* a = std::get_if<ArcSegment>(&s)) {
    ArcSegment r = *a;
    std::swap(r.from, r.to);
    return r;
  }
  const auto& b = std::get<BezierSegment>(s);
  return BezierSegment{b.to, b.control2, b.control1, b.from};
}

void Reverse(Path& p) {
  std::reverse(p.segments.begin(), p.segments.end());
  for (Segment& s : p.segments) s = Reversed(s);
}

namespace {

const LineSegment* AsLine(const Segment& s) { return std::get_if<LineSegment>(&s); }

double Length(const Segment& s) { return Distance(StartOf(s), EndOf(s)); }

// The point of line l (of segment s) nearest to p.
Point Nearest(const LineSegment& l, Point p);
Point Nearest(const Segment& s, Point p);

// Where p falls along a -> b, 0 at a and 1 at b.
double Along(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  return len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
}

std::optional<Point> Intersection(Point a1, Point a2, Point b1, Point b2) {
  double d1x = a2.x - a1.x, d1y = a2.y - a1.y, d2x = b2.x - b1.x, d2y = b2.y - b1.y;
  double den = d1x * d2y - d1y * d2x;
  double scale = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
  if (!(std::fabs(den) > 1e-9 * scale)) return std::nullopt;
  double u = ((b1.x - a1.x) * d2y - (b1.y - a1.y) * d2x) / den;
  return Point{a1.x + u * d1x, a1.y + u * d1y};
}

// Angle between the directions of a -> b and c -> d, 0 to 180 degrees.
double AngleBetween(Point a, Point b, Point c, Point d) {
  double t1 = std::atan2(b.y - a.y, b.x - a.x), t2 = std::atan2(d.y - c.y, d.x - c.x);
  return std::fabs(std::remainder((t1 - t2) / kDegree, 360.0));
}

// Turning angle at the joint of two segments (0 straight on, 180 back).
double TurnAt(const Segment& in, const Segment& out) {
  Point a = StartOf(in), j = EndOf(in), b = EndOf(out);
  if (const auto* bez = std::get_if<BezierSegment>(&in)) a = bez->control2;
  if (const auto* bez = std::get_if<BezierSegment>(&out)) b = bez->control1;
  if (Distance(a, j) < kSame || Distance(j, b) < kSame) return 0;
  return AngleBetween(a, j, j, b);
}

// The straight line through the vertices of lines [i, j) of p, when they
// all lie within `tolerance` of it in their order: its ends are the first
// and last vertex moved onto it.
std::optional<LineSegment> FitStraight(const std::vector<Segment>& p, size_t i, size_t j,
                                       double tolerance) {
  std::vector<Point> v{StartOf(p[i])};
  for (size_t k = i; k < j; ++k) v.push_back(EndOf(p[k]));
  double mx = 0, my = 0;
  for (Point q : v) mx += q.x / v.size(), my += q.y / v.size();
  double sxx = 0, sxy = 0, syy = 0;
  for (Point q : v) {
    sxx += (q.x - mx) * (q.x - mx), sxy += (q.x - mx) * (q.y - my), syy += (q.y - my) * (q.y - my);
  }
  // Principal direction of the vertices.
  double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
  Point dir{std::cos(angle), std::sin(angle)};
  auto along = [&](Point q) { return (q.x - mx) * dir.x + (q.y - my) * dir.y; };
  auto off = [&](Point q) { return std::fabs(-(q.x - mx) * dir.y + (q.y - my) * dir.x); };
  double first = along(v.front()), last = along(v.back());
  if (!(std::fabs(last - first) > kSame)) return std::nullopt;
  double sign = last > first ? 1 : -1, previous = first * sign;
  for (Point q : v) {
    double a = along(q) * sign;
    if (off(q) > tolerance || a < previous - tolerance) return std::nullopt;
    previous = std::max(previous, a);
  }
  return LineSegment{{mx + first * dir.x, my + first * dir.y},
                     {mx + last * dir.x, my + last * dir.y}};
}

// Rotates a closed path to start at its sharpest corner, so the stages
// that work along it are not cut at a point that lies on a straight line.
void StartAtCorner(Path& path) {
  auto& p = path.segments;
  if (p.size() < 2 || !IsClosed(path)) return;
  size_t best = 0;
  double turn = -1;
  for (size_t i = 0; i < p.size(); ++i) {
    double t = TurnAt(p[(i + p.size() - 1) % p.size()], p[i]);
    if (t > turn) turn = t, best = i;
  }
  std::rotate(p.begin(), p.begin() + best, p.end());
}

// Where a line runs into an arc it touches, the two meet at the point of
// contact (the foot of the arc's centre on the line): the tracer cannot see
// where a tangent joint lies and puts it a few pixels off.
void TangentJoints(Path& path, const CleanupTolerances& t) {
  auto& p = path.segments;
  const size_t n = p.size();
  const bool closed = IsClosed(path);
  for (size_t k = closed ? 0 : 1; n >= 2 && k < n; ++k) {
    Segment& before = p[(k + n - 1) % n];
    Segment& after = p[k];
    const LineSegment* line = AsLine(before);
    const ArcSegment* arc = std::get_if<ArcSegment>(&after);
    if (!line) line = AsLine(after), arc = std::get_if<ArcSegment>(&before);
    if (!line || !arc || IsFullCircle(*arc)) continue;
    double len = Length(Segment{*line});
    if (!(len > kSame)) continue;
    double u = Along(arc->centre, line->from, line->to);
    Point foot{line->from.x + u * (line->to.x - line->from.x),
               line->from.y + u * (line->to.y - line->from.y)};
    Point joint = EndOf(before);
    if (std::fabs(Distance(foot, arc->centre) - arc->radius) > t.circle) continue;
    // The contact must lie on the line near the joint, within a tenth of the arc's turn.
    if (u <= 0 || u >= 1 || Distance(foot, joint) > std::max(t.snap, 0.2 * arc->radius)) continue;
    // On the circle itself, where the arc's own end will be drawn.
    double d = Distance(foot, arc->centre);
    if (d > kSame) {
      foot = {arc->centre.x + (foot.x - arc->centre.x) * arc->radius / d,
              arc->centre.y + (foot.y - arc->centre.y) * arc->radius / d};
    }
    SetEnd(before, foot);
    SetStart(after, foot);
  }
}

void MergeLines(Path& path, const CleanupTolerances& t, CleanupCounts& counts) {
  StartAtCorner(path);
  const bool closed = IsClosed(path);
  auto& p = path.segments;
  std::vector<Segment> out;
  for (size_t i = 0; i < p.size();) {
    size_t j = i + 1;
    std::optional<LineSegment> merged;
    if (AsLine(p[i])) {
      while (j < p.size() && AsLine(p[j])) {
        auto fit = FitStraight(p, i, j + 1, t.straight);
        if (!fit) break;
        merged = fit;
        ++j;
      }
    }
    if (merged) {
      // The neighbours follow the merged line's ends.
      if (!out.empty()) SetEnd(out.back(), merged->from);
      if (j < p.size()) SetStart(p[j], merged->to);
      out.push_back(*merged);
      counts.linesMerged += static_cast<int>(j - i);
    } else {
      out.push_back(p[i]);
    }
    i = j;
  }
  if (closed && !out.empty()) SetStart(out.front(), EndOf(out.back()));
  p = std::move(out);
  // Two lines meeting at a corner meet where they cross, when that is close.
  const size_t n = p.size();
  for (size_t k = closed ? 0 : 1; n >= 2 && k < n; ++k) {
    Segment& before = p[(k + n - 1) % n];
    const LineSegment* a = AsLine(before);
    const LineSegment* b = AsLine(p[k]);
    if (!a || !b || AngleBetween(a->from, a->to, b->from, b->to) < 20) continue;
    auto x = Intersection(a->from, a->to, b->from, b->to);
    if (!x || Distance(*x, b->from) > t.corner) continue;
    if (Along(*x, a->from, a->to) <= 0 || Along(*x, b->from, b->to) >= 1) continue;
    SetEnd(before, *x);
    SetStart(p[k], *x);
  }
}

// A Bezier curve that keeps as close to its chord as a merged line may to
// its vertices is a line (its control points lie within 4/3 of that, and
// between its ends).
void StraightenBeziers(Path& path, const CleanupTolerances& t) {
  for (Segment& s : path.segments) {
    const auto* b = std::get_if<BezierSegment>(&s);
    if (!b || Distance(b->from, b->to) < kSame) continue;
    bool flat = true;
    for (Point c : {b->control1, b->control2}) {
      double u = Along(c, b->from, b->to);
      Point on{b->from.x + u * (b->to.x - b->from.x), b->from.y + u * (b->to.y - b->from.y)};
      flat = flat && u >= 0 && u <= 1 && Distance(c, on) <= t.straight * 4 / 3;
    }
    if (flat) s = LineSegment{b->from, b->to};
  }
}

// Up to three short lines cutting a corner between two longer lines go;
// the two lines meet where they cross.
void SharpenCorners(Path& path, const CleanupTolerances& t) {
  auto& p = path.segments;
  const bool closed = IsClosed(path);
  if (closed) {
    // Start at the longest line, which no cut can be part of.
    size_t longest = 0;
    for (size_t i = 1; i < p.size(); ++i) {
      if (AsLine(p[i]) && (!AsLine(p[longest]) || Length(p[i]) > Length(p[longest]))) longest = i;
    }
    std::rotate(p.begin(), p.begin() + static_cast<long>(longest), p.end());
  }
  for (size_t k = 1; p.size() >= 3 && k < p.size(); ++k) {
    const LineSegment* a = AsLine(p[k - 1]);
    if (!a) continue;
    for (size_t m = k + 1; m <= k + 3 && m <= p.size(); ++m) {
      if (m == p.size() && !closed) break;
      const LineSegment* cut = AsLine(p[m - 1]);
      if (!cut) break;
      const LineSegment* b = AsLine(p[m % p.size()]);
      if (!b || m % p.size() == k - 1) break;
      double total = 0;
      for (size_t i = k; i < m; ++i) total += Length(p[i]);
      if (total > 4 * t.corner) break;
      if (Length(p[k - 1]) <= total || Length(p[m % p.size()]) <= total ||
          AngleBetween(a->from, a->to, b->from, b->to) < 30) {
        continue;
      }
      auto x = Intersection(a->from, a->to, b->from, b->to);
      if (!x || Along(*x, a->from, a->to) <= 0.5 || Along(*x, b->from, b->to) >= 0.5) continue;
      // The corner lies close to the cut (a chamfer drawn on purpose lies
      // further from where its lines would meet).
      double offCut = 1e300;
      for (size_t i = k; i < m; ++i) {
        const LineSegment* l = AsLine(p[i]);
        offCut = std::min(offCut, Distance(*x, Nearest(*l, *x)));
      }
      if (offCut > t.corner) continue;
      SetEnd(p[k - 1], *x);
      SetStart(p[m % p.size()], *x);
      if (m == p.size()) {
        p.erase(p.begin() + static_cast<long>(k), p.end());
      } else {
        p.erase(p.begin() + static_cast<long>(k), p.begin() + static_cast<long>(m));
      }
      break;
    }
  }
}

// The ends of open paths: path index and which end (0 start, 1 end).
struct End {
  size_t path;
  int side;
};

Point EndPoint(const Path& p, int side) {
  return side == 0 ? StartOf(p.segments.front()) : EndOf(p.segments.back());
}

void MoveEnd(Path& p, int side, Point to) {
  if (side == 0) {
    SetStart(p.segments.front(), to);
  } else {
    SetEnd(p.segments.back(), to);
  }
}

// The direction a path leaves its end `side` in (into the path), for
// lines, arcs (their tangent) and Beziers.
std::optional<Point> Inward(const Path& p, int side) {
  const Segment& s = side == 0 ? p.segments.front() : p.segments.back();
  Point at = side == 0 ? StartOf(s) : EndOf(s), towards = side == 0 ? EndOf(s) : StartOf(s);
  if (const auto* b = std::get_if<BezierSegment>(&s)) {
    towards = side == 0 ? b->control1 : b->control2;
    if (Distance(at, towards) < kSame) towards = side == 0 ? b->control2 : b->control1;
  } else if (const auto* a = std::get_if<ArcSegment>(&s)) {
    // Tangent of travel at the end: counterclockwise as seen when not reversed.
    double angle = AngleAround(a->centre, at) * kDegree;
    double sign = ArcReversed(*a) ? -1 : 1;
    if (side == 1) sign = -sign;
    return Point{-std::sin(angle) * sign, -std::cos(angle) * sign};
  }
  double len = Distance(at, towards);
  if (!(len > kSame)) return std::nullopt;
  return Point{(towards.x - at.x) / len, (towards.y - at.y) / len};
}

double PathLength(const Path& p) {
  double length = 0;
  for (const Segment& s : p.segments) {
    if (const auto* a = std::get_if<ArcSegment>(&s)) {
      length += a->radius * ArcSweep(*a) * kDegree;
      continue;
    }
    Point last = StartOf(s);
    FlattenSegment(s, 0.25, [&](Point q) {
      length += Distance(last, q);
      last = q;
    });
  }
  return length;
}

// A hash grid of points for finding neighbours within a distance in about
// constant time each.
class PointGrid {
 public:
  explicit PointGrid(double cell) : cell_(std::max(cell, 1e-3)) {}
  void Add(Point p, size_t id) {
    entries_.push_back({Key(Cell(p.x), Cell(p.y)), p, id});
    sorted_ = false;
  }
  // Calls visit(id) for every point within `radius` of p.
  template <class F>
  void Near(Point p, double radius, F&& visit) const {
    if (!sorted_) {
      // One sorted array instead of a table of small vectors: the grid is
      // filled once and then only asked.
      std::sort(entries_.begin(), entries_.end(),
                [](const Entry& a, const Entry& b) { return a.key < b.key; });
      sorted_ = true;
    }
    int64_t x0 = Cell(p.x - radius), x1 = Cell(p.x + radius);
    int64_t y0 = Cell(p.y - radius), y1 = Cell(p.y + radius);
    for (int64_t x = x0; x <= x1; ++x) {
      for (int64_t y = y0; y <= y1; ++y) {
        const uint64_t key = Key(x, y);
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, uint64_t k) { return e.key < k; });
        for (; it != entries_.end() && it->key == key; ++it) {
          if (Distance(p, it->point) <= radius) visit(it->id);
        }
      }
    }
  }

 private:
  struct Entry {
    uint64_t key;
    Point point;
    size_t id;
  };
  int64_t Cell(double v) const { return static_cast<int64_t>(std::floor(v / cell_)); }
  static uint64_t Key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(y & 0xFFFFFFFF);
  }
  double cell_;
  mutable std::vector<Entry> entries_;
  mutable bool sorted_ = true;
};

size_t Root(std::vector<size_t>& parent, size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Ends of open paths within the snap distance of each other become one
// point; at each such point, pairs of lines that continue each other (and
// any two ends meeting alone) join their paths into one.
std::vector<Path> JoinEnds(std::vector<Path> paths, const CleanupTolerances& t,
                           CleanupCounts& counts) {
  std::vector<End> ends;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].segments.empty() || IsClosed(paths[i])) continue;
    ends.push_back({i, 0});
    ends.push_back({i, 1});
  }
  PointGrid grid(t.snap);
  for (size_t e = 0; e < ends.size(); ++e) grid.Add(EndPoint(paths[ends[e].path], ends[e].side), e);
  std::vector<size_t> parent(ends.size());
  std::iota(parent.begin(), parent.end(), size_t{0});
  // A path too short to be a loop keeps its ends apart (a dot stays a dot).
  std::vector<bool> loopable(paths.size(), false);
  for (size_t i = 0; i < paths.size(); ++i) loopable[i] = PathLength(paths[i]) > 3 * t.snap;
  for (size_t e = 0; e < ends.size(); ++e) {
    grid.Near(EndPoint(paths[ends[e].path], ends[e].side), t.snap, [&](size_t other) {
      if (ends[other].path == ends[e].path && !loopable[ends[e].path]) return;
      size_t a = Root(parent, e), b = Root(parent, other);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    });
  }
  std::map<size_t, std::vector<size_t>> clusters;
  for (size_t e = 0; e < ends.size(); ++e) clusters[Root(parent, e)].push_back(e);

  // partner[e]: the end that e's path continues into.
  std::vector<std::optional<size_t>> partner(ends.size());
  for (auto& [root, members] : clusters) {
    if (members.size() < 2) continue;
    // Where they meet: an arc's end (arcs cannot move their ends freely), else the mean.
    Point at{0, 0};
    std::optional<Point> arcEnd;
    for (size_t e : members) {
      const Path& p = paths[ends[e].path];
      Point q = EndPoint(p, ends[e].side);
      at.x += q.x / members.size(), at.y += q.y / members.size();
      const Segment& s = ends[e].side == 0 ? p.segments.front() : p.segments.back();
      if (std::holds_alternative<ArcSegment>(s) && !arcEnd) arcEnd = q;
    }
    if (arcEnd) at = *arcEnd;
    for (size_t e : members) {
      Path& p = paths[ends[e].path];
      if (Distance(EndPoint(p, ends[e].side), at) > kSame) ++counts.endsSnapped;
      MoveEnd(p, ends[e].side, at);
    }
    if (members.size() == 2) {
      if (ends[members[0]].path != ends[members[1]].path) {
        partner[members[0]] = members[1];
        partner[members[1]] = members[0];
      }
      continue;
    }
    // Pairs that continue each other (a line the other line, an arc the
    // other arc, a line its tangent arc), the best first.
    std::vector<std::pair<double, std::pair<size_t, size_t>>> pairs;
    for (size_t i = 0; i < members.size(); ++i) {
      for (size_t j = i + 1; j < members.size(); ++j) {
        size_t a = members[i], b = members[j];
        if (ends[a].path == ends[b].path) continue;
        auto da = Inward(paths[ends[a].path], ends[a].side);
        auto db = Inward(paths[ends[b].path], ends[b].side);
        if (!da || !db) continue;
        double angle = 180 - AngleBetween({0, 0}, *da, {0, 0}, *db);
        if (angle <= t.joinAngle) pairs.push_back({angle, {a, b}});
      }
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [angle, ab] : pairs) {
      if (partner[ab.first] || partner[ab.second]) continue;
      partner[ab.first] = ab.second;
      partner[ab.second] = ab.first;
    }
  }

  // Each path's two ends: its index in `ends`.
  std::vector<std::optional<size_t>> endOf(paths.size() * 2);
  for (size_t e = 0; e < ends.size(); ++e) endOf[ends[e].path * 2 + ends[e].side] = e;
  std::vector<bool> used(paths.size(), false);
  std::vector<Path> out;
  for (size_t start = 0; start < paths.size(); ++start) {
    if (used[start] || paths[start].segments.empty()) continue;
    // Walk back to the chain's first path (or once round a ring).
    size_t path = start;
    int side = 0;  // the end we leave the path by when walking back
    for (;;) {
      auto e = endOf[path * 2 + side];
      if (!e || !partner[*e]) break;
      const End& next = ends[*partner[*e]];
      if (next.path == start) break;
      path = next.path;
      side = 1 - next.side;
    }
    // `path` is entered at its end `side`; walk forward appending.
    Path joined;
    int entry = side;
    for (;;) {
      if (used[path]) break;
      used[path] = true;
      Path piece = paths[path];
      if (entry == 1) Reverse(piece);
      joined.segments.insert(joined.segments.end(), piece.segments.begin(), piece.segments.end());
      auto e = endOf[path * 2 + (1 - entry)];
      if (!e || !partner[*e]) break;
      const End& next = ends[*partner[*e]];
      path = next.path;
      entry = next.side;
    }
    out.push_back(std::move(joined));
  }
  return out;
}

// Lines within the snap angle of horizontal or vertical become exactly so;
// every end at a moved point moves with it, so nothing comes apart.
void SnapAngles(std::vector<Path>& paths, double limit) {
  using Key = std::pair<double, double>;
  struct Ref {
    size_t path, segment;
    bool start;
  };
  std::map<Key, std::vector<Ref>> at;
  for (size_t i = 0; i < paths.size(); ++i) {
    for (size_t k = 0; k < paths[i].segments.size(); ++k) {
      const Segment& s = paths[i].segments[k];
      at[{StartOf(s).x, StartOf(s).y}].push_back({i, k, true});
      at[{EndOf(s).x, EndOf(s).y}].push_back({i, k, false});
    }
  }
  auto move = [&](Point from, Point to) {
    auto it = at.find({from.x, from.y});
    if (it == at.end() || from == to) return;
    std::vector<Ref> refs = std::move(it->second);
    at.erase(it);
    for (const Ref& r : refs) {
      Segment& s = paths[r.path].segments[r.segment];
      if (r.start) {
        SetStart(s, to);
      } else {
        SetEnd(s, to);
      }
    }
    auto& dest = at[{to.x, to.y}];
    dest.insert(dest.end(), refs.begin(), refs.end());
  };
  for (auto& path : paths) {
    for (auto& s : path.segments) {
      const LineSegment* l = AsLine(s);
      if (!l || Distance(l->from, l->to) < 1) continue;
      double angle = std::atan2(l->to.y - l->from.y, l->to.x - l->from.x) / kDegree;
      double offLevel = std::fabs(std::remainder(angle, 180.0));
      double offPlumb = std::fabs(std::remainder(angle - 90, 180.0));
      Point a = l->from, b = l->to;
      if (offLevel <= limit) {
        double y = (a.y + b.y) / 2;
        move(a, {a.x, y});
        move(b, {b.x, y});
      } else if (offPlumb <= limit) {
        double x = (a.x + b.x) / 2;
        move(a, {x, a.y});
        move(b, {x, b.y});
      }
    }
  }
}

Point Nearest(const LineSegment& l, Point p) {
  double u = std::clamp(Along(p, l.from, l.to), 0.0, 1.0);
  return {l.from.x + u * (l.to.x - l.from.x), l.from.y + u * (l.to.y - l.from.y)};
}

// The point of segment s nearest to p.
Point Nearest(const Segment& s, Point p) {
  if (const auto* l = AsLine(s)) return Nearest(*l, p);
  if (const auto* a = std::get_if<ArcSegment>(&s)) {
    double d = Distance(p, a->centre);
    Point on = d > 0 ? Point{a->centre.x + (p.x - a->centre.x) * a->radius / d,
                             a->centre.y + (p.y - a->centre.y) * a->radius / d}
                     : a->from;
    double angle = AngleAround(a->centre, on);
    double into = std::fmod(angle - a->angle1 + 720, 360.0);
    if (into <= ArcSweep(*a)) return on;
    return Distance(p, a->from) < Distance(p, a->to) ? a->from : a->to;
  }
  Point best = StartOf(s);
  FlattenSegment(s, 0.25, [&](Point q) {
    if (Distance(p, q) < Distance(p, best)) best = q;
  });
  return best;
}

// A path end that asks which segments lie near it.
struct Probe {
  size_t path;
  int side;
  Point at;
};

// Calls visit(probe index, path, segment, nearest point) for every segment
// within `radius` of a probe. The probes go into a grid and every segment
// asks it once, so the cost follows the drawing's size and the probes'
// number, whatever their mix.
template <class F>
void SegmentsNearProbes(const std::vector<Path>& paths, const std::vector<Probe>& probes,
                        double radius, F&& visit) {
  if (probes.empty()) return;
  constexpr double kCell = 64;
  PointGrid grid(kCell);
  for (size_t i = 0; i < probes.size(); ++i) grid.Add(probes[i].at, i);
  std::vector<size_t> asked;  // probes already answered for the segment
  std::vector<Point> chain;
  for (size_t j = 0; j < paths.size(); ++j) {
    for (size_t k = 0; k < paths[j].segments.size(); ++k) {
      const Segment& s = paths[j].segments[k];
      // Pieces of at most a cell, each asking the grid round its middle.
      asked.clear();
      auto ask = [&](Point a, Point b) {
        Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        grid.Near(mid, Distance(a, b) / 2 + radius + 1, [&](size_t i) {
          if (std::find(asked.begin(), asked.end(), i) != asked.end()) return;
          asked.push_back(i);
          Point q = Nearest(s, probes[i].at);
          if (Distance(q, probes[i].at) <= radius) visit(i, j, k, q);
        });
      };
      chain.assign(1, StartOf(s));
      FlattenSegment(s, 1.0, [&](Point q) { chain.push_back(q); });
      Point from = chain.front();
      double run = 0;
      for (size_t c = 1; c < chain.size(); ++c) {
        run += Distance(chain[c - 1], chain[c]);
        if (run >= kCell || c + 1 == chain.size()) {
          ask(from, chain[c]);
          from = chain[c];
          run = 0;
        }
      }
    }
  }
}

// Short open paths that hang off other lines with a loose end (spurs the
// thinning grows from noise) go.
std::vector<Path> DropSpurs(std::vector<Path> paths, const CleanupTolerances& t) {
  const double spur = 2 * t.snap;
  std::vector<Probe> probes;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (IsClosed(paths[i]) || PathLength(paths[i]) > spur) continue;
    probes.push_back({i, 0, EndPoint(paths[i], 0)});
    probes.push_back({i, 1, EndPoint(paths[i], 1)});
  }
  if (probes.empty()) return paths;
  std::vector<bool> touches(probes.size(), false);
  SegmentsNearProbes(paths, probes, t.snap, [&](size_t i, size_t path, size_t, Point) {
    if (path != probes[i].path) touches[i] = true;
  });
  std::vector<bool> drop(paths.size(), false);
  // A short piece on its own stays: it may be a dot of the lettering.
  for (size_t i = 0; i + 1 < probes.size(); i += 2)
    drop[probes[i].path] = touches[i] != touches[i + 1];
  std::vector<Path> kept;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!drop[i]) kept.push_back(std::move(paths[i]));
  }
  return kept;
}

// Loose ends that stop short of (or run just past) another entity are
// moved onto it: along their own line where they are lines, else to the
// nearest point.
void SnapLooseEnds(std::vector<Path>& paths, const CleanupTolerances& t, CleanupCounts& counts) {
  // Every segment end, sorted, to tell the ends that meet no other.
  std::vector<std::pair<double, double>> ends;
  for (const Path& p : paths) {
    for (const Segment& s : p.segments) {
      ends.push_back({StartOf(s).x, StartOf(s).y});
      ends.push_back({EndOf(s).x, EndOf(s).y});
    }
  }
  std::sort(ends.begin(), ends.end());
  std::vector<Probe> probes;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].segments.empty() || IsClosed(paths[i])) continue;
    for (int side = 0; side < 2; ++side) {
      Point end = EndPoint(paths[i], side);
      auto [first, last] = std::equal_range(ends.begin(), ends.end(), std::pair{end.x, end.y});
      if (last - first == 1) probes.push_back({i, side, end});
    }
  }
  struct Best {
    double distance;
    size_t path = 0, segment = 0;
    Point at;
    bool found = false;
  };
  std::vector<Best> best(probes.size(), Best{t.snap, 0, 0, {}, false});
  SegmentsNearProbes(paths, probes, t.snap, [&](size_t i, size_t path, size_t segment, Point q) {
    const Probe& e = probes[i];
    size_t own = e.side == 0 ? 0 : paths[e.path].segments.size() - 1;
    if (path == e.path && segment + 1 >= own && segment <= own + 1) return;
    double d = Distance(q, e.at);
    if (d <= best[i].distance) best[i] = {d, path, segment, q, true};
  });
  for (size_t i = 0; i < probes.size(); ++i) {
    if (!best[i].found || best[i].distance < kSame) continue;
    Path& path = paths[probes[i].path];
    const int side = probes[i].side;
    Point to = best[i].at;
    const Segment& target = paths[best[i].path].segments[best[i].segment];
    const LineSegment* mine = AsLine(side == 0 ? path.segments.front() : path.segments.back());
    const LineSegment* theirs = AsLine(target);
    if (mine && theirs) {
      // Along the loose line to where it meets the other one.
      auto x = Intersection(mine->from, mine->to, theirs->from, theirs->to);
      double u = x ? Along(*x, theirs->from, theirs->to) : -1;
      if (x && u >= 0 && u <= 1 && Distance(*x, probes[i].at) <= 2 * t.snap) to = *x;
    }
    MoveEnd(path, side, to);
    ++counts.endsSnapped;
  }
}

}  // namespace

}  // namespace cad

CleanupTolerances TolerancesFor(int preset, int dpi) {
  static constexpr double kPresetFactor[] = {0.6, 0.8, 1.0, 1.3, 1.6};
  double f = kPresetFactor[std::clamp(preset, 1, 5) - 1] * std::max(1.0, dpi / 300.0);
  CleanupTolerances t;
  t.circle *= f;
  t.chord *= f;
  t.straight *= f;
  t.snap *= f;
  t.corner *= f;
  t.joinAngle = std::clamp(t.joinAngle * kPresetFactor[std::clamp(preset, 1, 5) - 1], 1.0, 15.0);
  return t;
}

namespace {
// Coordinates the grids can hold; a drawing with others is left as it is.
bool Workable(const Drawing& d) {
  auto fine = [](Point p) { return std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9; };
  for (const Segment& s : d.segments) {
    if (!fine(StartOf(s)) || !fine(EndOf(s))) return false;
    if (const auto* a = std::get_if<ArcSegment>(&s)) {
      if (!fine(a->centre) || !(std::fabs(a->radius) < 1e9) || !std::isfinite(a->angle1) ||
          !std::isfinite(a->angle2)) {
        return false;
      }
    } else if (const auto* b = std::get_if<BezierSegment>(&s)) {
      if (!fine(b->control1) || !fine(b->control2)) return false;
    }
  }
  return true;
}
}  // namespace

CleanupCounts CleanUpCad(Drawing& d, const CleanupTolerances& t) {
  using namespace cad;
  CleanupCounts counts;
  if (!Workable(d)) return counts;
  std::vector<Path> paths;
  std::vector<bool> inObject(d.segments.size(), false);
  for (const ObjectRange& o : d.objects) {
    if (o.first >= o.last || o.last > d.segments.size()) continue;
    Path p;
    for (size_t i = o.first; i < o.last; ++i) {
      const Segment& s = d.segments[i];
      // An object whose pieces do not join is several paths.
      if (!p.segments.empty() && Distance(EndOf(p.segments.back()), StartOf(s)) > 1e-6) {
        paths.push_back(std::move(p));
        p = {};
      }
      p.segments.push_back(s);
      inObject[i] = true;
    }
    paths.push_back(std::move(p));
  }
  for (size_t i = 0; i < d.segments.size(); ++i) {
    if (!inObject[i]) paths.push_back(Path{{d.segments[i]}});
  }

  // Pieces of no length (a dot the tracer left) would hold ends apart.
  for (Path& p : paths) {
    std::erase_if(p.segments, [](const Segment& s) {
      const auto* b = std::get_if<BezierSegment>(&s);
      return Length(s) < kSame &&
             (!b ||
              (Distance(b->from, b->control1) < kSame && Distance(b->from, b->control2) < kSame)) &&
             !(std::holds_alternative<ArcSegment>(s) && IsFullCircle(std::get<ArcSegment>(s)));
    });
  }
  std::erase_if(paths, [](const Path& p) { return p.segments.empty(); });
  for (Path& p : paths) {
    MergeArcs(p, t, counts);
    StraightenBeziers(p, t);  // what did not go into an arc
  }
  paths = DropSpurs(std::move(paths), t);
  paths = JoinEnds(std::move(paths), t, counts);
  // Joined paths may hold runs of arcs that were cut at their ends, or
  // now close on themselves.
  for (Path& p : paths) MergeArcs(p, t, counts);
  for (Path& p : paths) {
    SharpenCorners(p, t);
    MergeLines(p, t, counts);
    TangentJoints(p, t);
  }
  if (t.snapAngle > 0) SnapAngles(paths, t.snapAngle);
  SnapLooseEnds(paths, t, counts);

  d.segments.clear();
  d.objects.clear();
  for (Path& p : paths) {
    if (p.segments.empty()) continue;
    size_t first = d.segments.size();
    d.segments.insert(d.segments.end(), p.segments.begin(), p.segments.end());
    d.objects.push_back({first, d.segments.size()});
  }
  return counts;
}

std::ostream& operator<<(std::ostream& os, const CleanupTolerances& t) {
  return os << "circle " << t.circle << " chord " << t.chord << " straight " << t.straight
            << " snap " << t.snap << " corner " << t.corner << " join " << t.joinAngle << " level "
            << t.snapAngle << (t.arcs ? " arcs" : " lines only");
}

}  // namespace pixtra::convert
