/*
 * Gathers segments in world units, then turns them into pixels in one pass. Calls to Line, Arc and
 * Bezier append to one list, and BeginObject and EndObject mark index ranges of it as objects.
 * AppendMapped replays another builder's list through the same calls, so blocks can be placed
 * repeatedly. Finish comes last, once unit and page are known: it picks the frame and scale, maps
 * the points and gives arcs their real end points.
 */
#include "drawing_builder.h"

#include <algorithm>
#include <cmath>

namespace pixtra::convert {

namespace {
constexpr double kCoordinateLimit = 32000;  // a little room below the 16-bit limit
}

void DrawingBuilder::Line(Point a, Point b) { world_.segments.push_back(LineSegment{a, b}); }

void DrawingBuilder::Arc(Point centre, double radius, double angle1, double angle2, bool reversed) {
  // A negative radius would put the points of the arc on the opposite side of the centre.
  ArcSegment a{centre, std::fabs(radius), angle1, angle2, {}, {}};
  // ArcPoint works in y-down pixels; in a y-up world the same angles lie
  // mirrored, so the end points are placed after the transform in Finish.
  // Until then `from.x` only carries the direction: 1 when reversed.
  a.from = Point{reversed ? 1.0 : 0.0, 0};
  world_.segments.push_back(a);
}

void DrawingBuilder::Bezier(Point from, Point c1, Point c2, Point to) {
  world_.segments.push_back(BezierSegment{from, c1, c2, to});
}

// Closes an object still open, so objects never nest or overlap.
void DrawingBuilder::BeginObject() {
  EndObject();
  objectStart_ = world_.segments.size();
}

// Stores the range from the start up to, but not including, the current size: two segments after
// the first three give 3 to 5. An object without segments is dropped, and a call with none open
// does nothing.
void DrawingBuilder::EndObject() {
  if (objectStart_ && *objectStart_ < world_.segments.size()) {
    world_.objects.push_back({*objectStart_, world_.segments.size()});
  }
  objectStart_.reset();
}

bool DrawingBuilder::AppendMapped(const DrawingBuilder& other, const Matrix& m, size_t& budget) {
  const Drawing& w = other.world_;
  double scale = 1;
  bool mirrored = false;
  bool conformal = m.Conformal(scale, mirrored);
  // Angles are counterclockwise as seen, so 90 degrees means a larger y in a y-up world and a
  // smaller one otherwise.
  double ySign = other.yUp_ ? 1 : -1;
  size_t object = 0;
  for (size_t i = 0; i < w.segments.size(); ++i) {
    if (budget == 0) return false;
    --budget;
    while (object < w.objects.size() && w.objects[object].last <= i) ++object;
    bool inObject = object < w.objects.size() && w.objects[object].first <= i;
    if (inObject && w.objects[object].first == i) BeginObject();
    const Segment& seg = w.segments[i];
    if (const auto* l = std::get_if<LineSegment>(&seg)) {
      Line(m.Apply(l->from), m.Apply(l->to));
    } else if (const auto* b = std::get_if<BezierSegment>(&seg)) {
      Bezier(m.Apply(b->from), m.Apply(b->control1), m.Apply(b->control2), m.Apply(b->to));
    } else {
      const auto& a = std::get<ArcSegment>(seg);
      bool reversed = a.from.x != 0;
      if (conformal) {
        double d1 = m.MapAngle(a.angle1, mirrored), d2 = m.MapAngle(a.angle2, mirrored);
        // A mirror turns counterclockwise into clockwise, so the angles swap to keep the stored
        // arc counterclockwise, and the flag flips to keep the path's direction. Mirroring x takes
        // 0..90 to 180 and 90: stored as 90..180 and reversed, it still starts at the image of 0.
        if (mirrored)
          Arc(m.Apply(a.centre), a.radius * scale, d2, d1, !reversed);
        else
          Arc(m.Apply(a.centre), a.radius * scale, d1, d2, reversed);
      } else {
        double sweep = ArcSweep(a);
        // Steps of about 5 degrees: a quarter turn gives 18 lines, a sweep of 10 the minimum of 4.
        int n = std::clamp(int(sweep / 5), 4, 72);
        auto at = [&](double deg) {
          double t = deg * 3.14159265358979323846 / 180;
          return m.Apply(
              {a.centre.x + a.radius * std::cos(t), a.centre.y + ySign * a.radius * std::sin(t)});
        };
        // The lines replacing a lone arc become an object of their own, so they stay together.
        // Within an object, the enclosing range already covers them.
        if (!inObject) BeginObject();
        Point last = at(a.angle1);
        for (int k = 1; k <= n; ++k) {
          Point p = at(a.angle1 + sweep * k / n);
          Line(last, p);
          last = p;
        }
        if (!inObject) EndObject();
      }
    }
    if (inObject && w.objects[object].last == i + 1) EndObject();
  }
  return true;
}

Result<Drawing> DrawingBuilder::Finish(const ConvertSettings& s) {
  EndObject();
  if (!(mmPerUnit_ > 0) || !std::isfinite(mmPerUnit_)) return Status::Fail("Ungültige Einheit");
  Box extent = ExtentOf(world_);
  for (const Segment& seg : world_.segments) {
    if (const auto* a = std::get_if<ArcSegment>(&seg)) {
      if (!std::isfinite(a->radius) || !std::isfinite(a->angle1) || !std::isfinite(a->angle2)) {
        return Status::Fail("Ungültige Zahl in der Quelldatei");
      }
    }
  }
  if (!extent.empty() && !(std::isfinite(extent.minX) && std::isfinite(extent.maxX) &&
                           std::isfinite(extent.minY) && std::isfinite(extent.maxY))) {
    return Status::Fail("Ungültige Zahl in der Quelldatei");
  }
  Box frame = page_ ? *page_ : extent;
  // With neither page nor segments, a zero frame leads to an image of 1 x 1 pixels.
  if (frame.empty()) frame = Box{0, 0, 0, 0};
  // Keep the world origin as the frame's corner when the drawing lies near
  // it, so a drawing read back lands where it was written.
  if (!page_) {
    // A drawing from 10 to 100 gets a frame from 0, as 10 is no more than its width of 90. One
    // from 500 to 600 keeps its own corner.
    if (frame.minX >= 0 && frame.minX <= frame.maxX - frame.minX) frame.minX = 0;
    if (frame.minY >= 0 && frame.minY <= frame.maxY - frame.minY) frame.minY = 0;
  }
  Box all = frame;
  all.Add(extent);

  // Pixels per metre: the settings' dpi, lowered until everything fits.
  double ppm = std::floor(s.dpi * 39.37 + 1e-6);
  // The farthest distance from the frame's origin in either direction, since parts outside the
  // page can get negative coordinates that must fit too. With y upwards the origin is at maxY, as
  // in map below.
  double spanX = std::max(std::fabs(all.maxX - frame.minX), std::fabs(all.minX - frame.minX));
  double spanY = yUp_
                     ? std::max(std::fabs(frame.maxY - all.minY), std::fabs(frame.maxY - all.maxY))
                     : std::max(std::fabs(all.maxY - frame.minY), std::fabs(all.minY - frame.minY));
  double spanMm = std::max(spanX, spanY) * mmPerUnit_;
  // At 600 dpi ppm is 23622, so a span of 2000 mm would need 47244 pixels and ppm drops to 16000.
  // A zero span never reaches the division.
  if (spanMm * ppm / 1000 > kCoordinateLimit) ppm = std::floor(kCoordinateLimit * 1000 / spanMm);
  if (ppm < 1) return Status::Fail("Zeichnung zu groß für eine Vektordatei");
  double k = ppm / 1000 * mmPerUnit_;  // pixels per world unit

  auto map = [&](Point p) {
    return Point{(p.x - frame.minX) * k, yUp_ ? (frame.maxY - p.y) * k : (p.y - frame.minY) * k};
  };
  Drawing d;
  d.ppmX = d.ppmY = static_cast<int32_t>(ppm);
  // Rounding noise of the file's numbers must not add a pixel.
  d.width = static_cast<int>(std::ceil((frame.maxX - frame.minX) * k - 1e-4));
  d.height = static_cast<int>(std::ceil((frame.maxY - frame.minY) * k - 1e-4));
  // A vertical line may have no width at all, yet the image needs at least one pixel.
  d.width = std::clamp(d.width, 1, 32767);
  d.height = std::clamp(d.height, 1, 32767);
  // The ranges stay valid because the loop below adds exactly one segment for each source segment,
  // in the same order.
  d.objects = world_.objects;
  d.segments.reserve(world_.segments.size());
  for (const Segment& seg : world_.segments) {
    if (const auto* l = std::get_if<LineSegment>(&seg)) {
      d.segments.push_back(LineSegment{map(l->from), map(l->to)});
    } else if (const auto* a = std::get_if<ArcSegment>(&seg)) {
      ArcSegment p = *a;
      bool reversed = a->from.x != 0;
      p.centre = map(a->centre);
      p.radius = a->radius * k;
      // Needs the centre and radius in pixels, so it follows their mapping. The angles stay as
      // they are, being counterclockwise as seen in both systems. The real end points then replace
      // the direction flag copied from the source arc.
      Point p1 = ArcPoint(p, p.angle1), p2 = ArcPoint(p, p.angle2);
      p.from = reversed ? p2 : p1;
      p.to = reversed ? p1 : p2;
      d.segments.push_back(p);
    } else {
      const auto& b = std::get<BezierSegment>(seg);
      d.segments.push_back(BezierSegment{map(b.from), map(b.control1), map(b.control2), map(b.to)});
    }
  }
  return d;
}

}  // namespace pixtra::convert
