/*
 * Turns strokes and filled shapes into ink on a SampleCanvas. Strokes up to one pixel wide are fed
 * point by point into a ThinChain, which collects and thins the pixels and sets them at the end.
 * Wider ones visit the pixels of a bounding box and ink those near enough to the centre line.
 * Rectangles go through the polyline code and arcs of a full turn through the circle code. The
 * drawing functions write through Set, which clips at the edge, and share no state but the canvas.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/sample_drawings.h"

namespace pixtra::sample {

namespace {

struct Pixel {
  int x = 0;
  int y = 0;
  bool operator==(const Pixel&) const = default;
};

// Also true for two equal pixels, which Push relies on when a path doubles back.
bool Touching(Pixel a, Pixel b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; }

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Pixel Round(Point p) {
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

// Builds a minimal 8-connected chain: gaps are bridged with Bresenham steps,
// and a pixel is dropped as soon as its neighbours in the chain touch each
// other, so no corner step (three pixels in an L) survives.
class ThinChain {
 public:
  void Add(Point p) { AddPixel(Round(p)); }

  void Plot(SampleCanvas& canvas, bool closed) {
    if (closed) {
      while (pixels_.size() >= 2 && pixels_.back() == pixels_.front()) pixels_.pop_back();
      bool changed = true;
      // The seam of a closed chain needs the same thinning as its inside. Either end may be the
      // superfluous corner, and dropping one can expose another, so this repeats until neither
      // goes. Below four pixels it stops, so that a tiny ring does not vanish.
      while (changed && pixels_.size() >= 4) {
        changed = false;
        if (Touching(pixels_[pixels_.size() - 2], pixels_.front())) {
          pixels_.pop_back();
          changed = true;
        } else if (Touching(pixels_.back(), pixels_[1])) {
          pixels_.erase(pixels_.begin());
          changed = true;
        }
      }
    }
    // Pixels reach the canvas just here, because Push may still take back ones added earlier.
    for (Pixel p : pixels_) canvas.Set(p.x, p.y);
  }

 private:
  void AddPixel(Pixel to) {
    if (pixels_.empty()) {
      pixels_.push_back(to);
      return;
    }
    Pixel from = pixels_.back();
    int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    // dy is kept negative, so err holds the sum of both distances and one variable serves steps in
    // x and y.
    int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    int err = dx + dy;
    Pixel p = from;
    while (!(p == to)) {
      // Both tests may hold in one round, which gives a diagonal step. From (0,0) to (2,1), err
      // starts at 1: the first round moves to (1,1), the second to (2,1).
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        p.x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        p.y += sy;
      }
      Push(p);
    }
  }

  // With (0,0), (1,0) in the chain, adding (1,1) drops (1,0), as its neighbours touch. Going
  // straight back to the pixel before the last removes the last one and then adds nothing, so a
  // retraced path shortens the chain.
  void Push(Pixel p) {
    while (pixels_.size() >= 2 && Touching(pixels_[pixels_.size() - 2], p)) pixels_.pop_back();
    if (!pixels_.empty() && pixels_.back() == p) return;
    pixels_.push_back(p);
  }

  std::vector<Pixel> pixels_;
};

double SegmentDistance(double px, double py, Point a, Point b) {
  double vx = b.x - a.x, vy = b.y - a.y;
  double len2 = vx * vx + vy * vy;
  // t is the foot of the perpendicular as a fraction of the segment. A segment of length 0 takes t
  // = 0 and so measures from a.
  double t = len2 > 0 ? ((px - a.x) * vx + (py - a.y) * vy) / len2 : 0;
  // Clamping gives the round caps: for (0,0) to (10,0) the pixel (13,4) has t = 1.3, is measured
  // from the end and lies 5 away.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * vx), py - (a.y + t * vy));
}

// Calls fn(x, y) for every canvas pixel in the box around the given extent.
template <typename Fn>
void ForBox(SampleCanvas& canvas, double x0, double y0, double x1, double y1, Fn fn) {
  // The box is widened by a pixel against rounding and then cut to the canvas. If it lies wholly
  // outside, the loops do not run.
  int ix0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1))) - 1);
  int iy0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1))) - 1);
  int ix1 = std::min(canvas.width - 1, static_cast<int>(std::ceil(std::max(x0, x1))) + 1);
  int iy1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(std::max(y0, y1))) + 1);
  for (int y = iy0; y <= iy1; ++y) {
    for (int x = ix0; x <= ix1; ++x) fn(x, y);
  }
}

void StampSegment(SampleCanvas& canvas, Point a, Point b, double half) {
  // The slack keeps pixels that lie exactly on the rim. A level line at y = 10 inks rows 9 to 11
  // with width 2 as well as with width 3.
  const double limit = half + 1e-9;
  ForBox(canvas, std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
         std::max(a.y, b.y) + half, [&](int x, int y) {
           if (SegmentDistance(x, y, a, b) <= limit) canvas.Set(x, y);
         });
}

constexpr double kDegree = std::numbers::pi / 180.0;

Point OnCircle(Point c, double r, double deg) {
  // The sine is subtracted because y grows downwards: 90 degrees is the point above the centre.
  return {c.x + r * std::cos(deg * kDegree), c.y - r * std::sin(deg * kDegree)};
}

// Enough samples that consecutive ones are well under a pixel apart.
int CurveSamples(double radius, double sweepDeg) {
  double length = std::abs(sweepDeg) * kDegree * std::max(radius, 0.0);
  // Two samples per pixel of arc length, at least eight: radius 10 over 360 degrees gives 126.
  return std::max(8, static_cast<int>(std::ceil(length * 2)));
}

bool AngleInSweep(double deg, double startDeg, double sweepDeg) {
  if (std::abs(sweepDeg) >= 360) return true;
  // Measures from the start in the direction of the sweep and wraps into 0 to 360. With start 350
  // and sweep 20, an angle of 5 gives -345, then 15, and lies inside.
  double rel = sweepDeg >= 0 ? deg - startDeg : startDeg - deg;
  rel = std::fmod(rel, 360.0);
  if (rel < 0) rel += 360.0;
  return rel <= std::abs(sweepDeg) + 1e-9;
}

}  // namespace

// width and height are declared before ink and so are set first; the size of ink uses the clamped
// values.
SampleCanvas::SampleCanvas(int w, int h)
    : width(std::max(0, w)),
      height(std::max(0, h)),
      ink(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

size_t SampleCanvas::InkCount() const {
  return static_cast<size_t>(std::count_if(ink.begin(), ink.end(), [](uint8_t v) { return v; }));
}

std::ostream& operator<<(std::ostream& out, const SampleCanvas& canvas) {
  out << canvas.width << "x" << canvas.height << "\n";
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) out << (canvas.At(x, y) ? '*' : '-');
    out << "\n";
  }
  return out;
}

void DrawLine(SampleCanvas& canvas, Point a, Point b, double width) {
  if (width <= 1) {
    ThinChain chain;
    chain.Add(a);
    chain.Add(b);
    chain.Plot(canvas, false);
    return;
  }
  StampSegment(canvas, a, b, width / 2);
}

void DrawPolyline(SampleCanvas& canvas, const std::vector<Point>& points, double width,
                  bool closed) {
  if (points.empty()) return;
  if (width <= 1) {
    ThinChain chain;
    for (Point p : points) chain.Add(p);
    // Going back to the first point bridges the closing edge; Plot then removes the pixel that is
    // there twice.
    if (closed) chain.Add(points.front());
    chain.Plot(canvas, closed);
    return;
  }
  // A single point has no edge for the loop below, so a segment of length 0 draws it as a dot.
  if (points.size() == 1) StampSegment(canvas, points[0], points[0], width / 2);
  for (size_t i = 1; i < points.size(); ++i)
    StampSegment(canvas, points[i - 1], points[i], width / 2);
  // With two points the closing edge would be the same segment again.
  if (closed && points.size() > 2) StampSegment(canvas, points.back(), points.front(), width / 2);
}

void DrawRectangle(SampleCanvas& canvas, Point corner, Point opposite, double width) {
  DrawPolyline(canvas, {corner, {opposite.x, corner.y}, opposite, {corner.x, opposite.y}}, width,
               true);
}

void DrawCircle(SampleCanvas& canvas, Point centre, double radius, double width) {
  if (width <= 1) {
    ThinChain chain;
    int n = CurveSamples(radius, 360);
    for (int i = 0; i < n; ++i) chain.Add(OnCircle(centre, radius, 360.0 * i / n));
    chain.Add(OnCircle(centre, radius, 0));
    chain.Plot(canvas, true);
    return;
  }
  const double half = width / 2 + 1e-9;
  const double outer = radius + width / 2;
  ForBox(canvas, centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer,
         [&](int x, int y) {
           // Inks a band of half the width on both sides of the radius.
           if (std::abs(std::hypot(x - centre.x, y - centre.y) - radius) <= half) canvas.Set(x, y);
         });
}

void DrawArc(SampleCanvas& canvas, Point centre, double radius, double startDeg, double sweepDeg,
             double width) {
  // A full turn has no ends, so it takes the closed form, whose seam is thinned too.
  if (std::abs(sweepDeg) >= 360) {
    DrawCircle(canvas, centre, radius, width);
    return;
  }
  if (width <= 1) {
    ThinChain chain;
    int n = CurveSamples(radius, sweepDeg);
    // Runs up to and including n, so the end point itself is in the chain.
    for (int i = 0; i <= n; ++i) chain.Add(OnCircle(centre, radius, startDeg + sweepDeg * i / n));
    chain.Plot(canvas, false);
    return;
  }
  const double half = width / 2 + 1e-9;
  const double outer = radius + width / 2;
  const Point a = OnCircle(centre, radius, startDeg);
  const Point b = OnCircle(centre, radius, startDeg + sweepDeg);
  ForBox(canvas, centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer,
         [&](int x, int y) {
           double dx = x - centre.x, dy = y - centre.y;
           bool hit;
           if (AngleInSweep(std::atan2(-dy, dx) / kDegree, startDeg, sweepDeg)) {
             hit = std::abs(std::hypot(dx, dy) - radius) <= half;
           } else {
             // Outside the sweep a pixel can still belong to the round cap at either end.
             hit = std::hypot(x - a.x, y - a.y) <= half || std::hypot(x - b.x, y - b.y) <= half;
           }
           if (hit) canvas.Set(x, y);
         });
}

void FillDisc(SampleCanvas& canvas, Point centre, double radius, uint8_t value) {
  const double limit = radius + 1e-9;
  ForBox(canvas, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius,
         [&](int x, int y) {
           if (std::hypot(x - centre.x, y - centre.y) <= limit) canvas.Set(x, y, value);
         });
}

void FillPolygon(SampleCanvas& canvas, const std::vector<Point>& points, uint8_t value) {
  // Fewer than three points enclose no area.
  if (points.size() < 3) return;
  double minY = points[0].y, maxY = points[0].y;
  for (Point p : points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  int y0 = std::max(0, static_cast<int>(std::ceil(minY)));
  int y1 = std::min(canvas.height - 1, static_cast<int>(std::floor(maxY)));
  std::vector<double> crossings;
  for (int y = y0; y <= y1; ++y) {
    crossings.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      Point p = points[i], q = points[(i + 1) % points.size()];
      // An edge counts if exactly one end is at or above the row. Level edges drop out, which also
      // avoids a division by zero, and a corner passed on the way down counts once: for y 0, 5, 10
      // the row 5 meets just the second edge.
      if ((p.y <= y) != (q.y <= y))
        crossings.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(crossings.begin(), crossings.end());
    // By the even-odd rule the stretches between sorted crossings 0 and 1, 2 and 3 and so on are
    // inside.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      int x0 = std::max(0, static_cast<int>(std::ceil(crossings[i])));
      // The right end is left out: crossings at 2 and 5 fill x 2 to 4, so polygons that share an
      // edge do not overlap there.
      int x1 = std::min(canvas.width, static_cast<int>(std::ceil(crossings[i + 1])));
      for (int x = x0; x < x1; ++x) canvas.Set(x, y, value);
    }
  }
}

void FillRectangle(SampleCanvas& canvas, int x0, int y0, int x1, int y1, uint8_t value) {
  // The corners may come in either order; the loops below then cut the range to the canvas.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = std::max(0, y0); y <= std::min(canvas.height - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(canvas.width - 1, x1); ++x) canvas.Set(x, y, value);
  }
}

}  // namespace pixtra::sample
