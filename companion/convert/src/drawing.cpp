/*
 * Measures, samples and prints the lines, arcs and Bezier curves of a drawing. Arc angles are
 * degrees counterclockwise as seen, in pixels whose y grows downwards, and the arc functions share
 * that convention. FlattenSteps tells how many even steps keep the chords of a curve near the
 * tolerance, and ArcPoint and BezierPoint give the points at those steps. The functions keep no
 * state between calls.
 */
#include "convert/drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace pixtra::convert {

namespace {
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr int kMaxSteps = 4096;

// Rounds up, so steps come out no longer than asked for until the cap is reached. The cap is
// tested before the cast, because converting an infinite or huge double to int is undefined.
int StepsFor(double count) {
  if (!(count >= 1)) return 1;  // also catches NaN
  return count > kMaxSteps ? kMaxSteps : static_cast<int>(std::ceil(count));
}
}  // namespace

void Box::Add(Point p) {
  if (empty()) {
    minX = maxX = p.x;
    minY = maxY = p.y;
    return;
  }
  minX = std::min(minX, p.x);
  maxX = std::max(maxX, p.x);
  minY = std::min(minY, p.y);
  maxY = std::max(maxY, p.y);
}

void Box::Add(const Box& b) {
  if (b.empty()) return;
  Add(Point{b.minX, b.minY});
  Add(Point{b.maxX, b.maxY});
}

Point StartOf(const Segment& s) {
  return std::visit([](const auto& v) { return v.from; }, s);
}

Point EndOf(const Segment& s) {
  return std::visit([](const auto& v) { return v.to; }, s);
}

// Counterclockwise degrees from angle1 to angle2, above 0 and up to a full turn: 350 to 10 gives
// -340, hence 20.
double ArcSweep(const ArcSegment& a) {
  double sweep = a.angle2 - a.angle1;
  if (!std::isfinite(sweep)) return 360;
  sweep = std::fmod(sweep, 360.0);
  if (sweep <= 1e-9) sweep += 360;
  // A difference of a whole number of turns (0 to 3600 tenths) is a circle.
  return sweep;
}

Point ArcPoint(const ArcSegment& a, double degrees) {
  return {a.centre.x + a.radius * std::cos(degrees * kDegree),
          a.centre.y - a.radius * std::sin(degrees * kDegree)};
}

// The inverse of ArcPoint, from -180 to 180. The centre itself has no direction, so angle1 stands
// in.
double ArcAngleOf(const ArcSegment& a, Point p) {
  if (p.x == a.centre.x && p.y == a.centre.y) return a.angle1;
  return std::atan2(a.centre.y - p.y, p.x - a.centre.x) / kDegree;
}

// Tells whether the path runs clockwise, by testing which pairing of from and to with the two
// angle points lies closer. The ends of a full circle coincide and cannot tell, so it counts as
// not reversed.
bool ArcReversed(const ArcSegment& a) {
  if (ArcSweep(a) >= 360 - 1e-9) return false;
  auto dist2 = [](Point p, Point q) {
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
  };
  Point p1 = ArcPoint(a, a.angle1), p2 = ArcPoint(a, a.angle2);
  return dist2(a.from, p2) + dist2(a.to, p1) < dist2(a.from, p1) + dist2(a.to, p2);
}

Box ExtentOf(const Drawing& d) {
  Box box;
  for (const Segment& s : d.segments) {
    if (const auto* l = std::get_if<LineSegment>(&s)) {
      box.Add(l->from);
      box.Add(l->to);
    } else if (const auto* a = std::get_if<ArcSegment>(&s)) {
      // The swept part only: an arc of a huge circle stays where it is drawn.
      box.Add(a->from);
      box.Add(a->to);
      box.Add(ArcPoint(*a, a->angle1));
      box.Add(ArcPoint(*a, a->angle2));
      const double sweep = ArcSweep(*a);
      for (double axis : {0.0, 90.0, 180.0, 270.0}) {
        // The fmod is the counterclockwise way from angle1 to the axis. With angle1 350 and a
        // sweep of 20, axis 0 gives 10 and is included, while axis 90 gives 100 and is not.
        if (std::fmod(axis - a->angle1 + 720, 360.0) <= sweep) box.Add(ArcPoint(*a, axis));
      }
    } else {
      const auto& b = std::get<BezierSegment>(s);
      // The curve stays within the hull of its four points, so this box may be larger than the
      // curve.
      for (Point p : {b.from, b.control1, b.control2, b.to}) box.Add(p);
    }
  }
  return box;
}

int FlattenSteps(const ArcSegment& a, double tolerance) {
  double r = std::fabs(a.radius);
  double sweep = ArcSweep(a);
  if (!(r > tolerance) || !(tolerance > 0)) return StepsFor(sweep / 45);
  // The chord of angle t departs r * (1 - cos(t / 2)) from the circle.
  double step = 2 * std::acos(1 - tolerance / r) / kDegree;
  // At least one step per 45 degrees, however loose the tolerance. Radius 100 and tolerance 0.1
  // allow steps of about 5.1 degrees, so a full circle takes 71.
  return std::max(StepsFor(sweep / step), StepsFor(sweep / 45));
}

int FlattenSteps(const BezierSegment& b, double tolerance) {
  if (!(tolerance > 0)) return 16;
  auto second = [](Point p, Point q, Point r) {
    return std::hypot(p.x - 2 * q.x + r.x, p.y - 2 * q.y + r.y);
  };
  // Uniform steps of 1/n keep the chords within 6 * m / (8 n^2) of the curve.
  double m = std::max(second(b.from, b.control1, b.control2), second(b.control1, b.control2, b.to));
  // With m 50 and tolerance 0.1 this is the root of 375, rounded up to 20 steps. Evenly spaced
  // points on a straight line give m 0 and one step.
  return StepsFor(std::sqrt(0.75 * m / tolerance));
}

Point BezierPoint(const BezierSegment& b, double t) {
  double u = 1 - t;
  double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
  return {w0 * b.from.x + w1 * b.control1.x + w2 * b.control2.x + w3 * b.to.x,
          w0 * b.from.y + w1 * b.control1.y + w2 * b.control2.y + w3 * b.to.y};
}

std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << '(' << p.x << ", " << p.y << ')';
}

std::ostream& operator<<(std::ostream& os, const Segment& s) {
  if (const auto* l = std::get_if<LineSegment>(&s)) return os << "line " << l->from << ' ' << l->to;
  if (const auto* a = std::get_if<ArcSegment>(&s)) {
    return os << "arc c" << a->centre << " r " << a->radius << " " << a->angle1 << ".." << a->angle2
              << " " << a->from << ' ' << a->to;
  }
  const auto& b = std::get<BezierSegment>(s);
  return os << "bezier " << b.from << ' ' << b.control1 << ' ' << b.control2 << ' ' << b.to;
}

std::ostream& operator<<(std::ostream& os, const Drawing& d) {
  os << "drawing " << d.width << 'x' << d.height << " ppm " << d.ppmX << '/' << d.ppmY << '\n';
  // This index only moves forward, so the objects must be sorted and must not overlap. Their
  // ranges include first and exclude last.
  size_t object = 0;
  for (size_t i = 0; i < d.segments.size(); ++i) {
    while (object < d.objects.size() && d.objects[object].last <= i) ++object;
    bool inside = object < d.objects.size() && d.objects[object].first <= i;
    if (inside) {
      os << "  object " << object << ": ";
    } else {
      os << "  ";
    }
    os << d.segments[i] << '\n';
  }
  return os;
}

}  // namespace pixtra::convert
