// A sheet of known primitives, and the same sheet as a scanner might give it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "app/sample_drawings.h"
#include "sample_geometry.h"

namespace pixtra::sample {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Draws what it records.
class Sheet {
 public:
  // The stroke width is fixed for the whole sheet; the record of primitives starts empty and does
  // not hold the width.
  Sheet(int width, int height, double stroke) : d_{SampleCanvas(width, height), {}}, w_(stroke) {}

  void Line(Point a, Point b) {
    DrawLine(d_.canvas, a, b, w_);
    d_.drawn.lines.push_back({a, b});
  }
  void Circle(Point c, double r) {
    DrawCircle(d_.canvas, c, r, w_);
    // Circles go into the arcs with a sweep of 360, which is what IsCircle() tests for.
    d_.drawn.arcs.push_back({c, r, 0, 360});
  }
  void Arc(Point c, double r, double start, double sweep) {
    DrawArc(d_.canvas, c, r, start, sweep, w_);
    d_.drawn.arcs.push_back({c, r, start, sweep});
  }
  // A closed polygon of lines, its corners junctions.
  void Polygon(const std::vector<Point>& corners) {
    DrawPolyline(d_.canvas, corners, w_, true);
    for (size_t i = 0; i < corners.size(); ++i) {
      // The modulo closes the figure: with four corners, i = 3 joins corner 3 to corner 0.
      d_.drawn.lines.push_back({corners[i], corners[(i + 1) % corners.size()]});
      d_.drawn.junctions.push_back(corners[i]);
    }
  }
  // Nothing finds crossings by itself. Apart from polygon corners, a meeting point is known just
  // if the caller adds it here.
  void Junction(Point p) { d_.drawn.junctions.push_back(p); }
  // Moves the canvas and the record out, so it has to be the last call on a sheet.
  KnownDrawing Take() { return std::move(d_); }

 private:
  KnownDrawing d_;
  double w_;
};

// Deterministic standard normal numbers.
class Noise {
 public:
  // The product wraps at 32 bits and spreads neighbouring seeds apart; seed 1 starts at
  // 2654448106.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  double Normal() {
    // The + 1 keeps u1 above 0, where the logarithm has no finite value. u1 is drawn before u2, an
    // order the repeatable sequence depends on.
    double u1 = (Next() + 1.0) / 4294967297.0, u2 = Next() / 4294967296.0;
    // The Box-Muller transform, cosine half: two uniform numbers give one normal number.
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
  }

 private:
  uint32_t Next() {
    // A xorshift step. The unsigned 32-bit type matters, since bits shifted out must be lost and
    // the right shift must bring in zeros.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t state_;
};

}  // namespace

KnownDrawing CadSheet(double width) {
  Sheet s(1600, 1200, width);
  // Circles of many radii.
  for (auto [x, y, r] : {std::tuple{80.0, 100.0, 8.0},
                         {140, 100, 12},
                         {220, 100, 20},
                         {320, 110, 30},
                         {450, 120, 45},
                         {640, 150, 70},
                         {900, 170, 100},
                         {1250, 200, 150},
                         {80, 300, 10},
                         {160, 300, 16},
                         {260, 300, 25},
                         {380, 300, 36}}) {
    s.Circle({x, y}, r);
  }
  // Arcs of growing radius and span, turning either way.
  for (int i = 0; i < 7; ++i) {
    // Spans run 40, -80, 120 and so on to 280 degrees; the sign makes odd arcs run clockwise.
    const double sweep = (40 + 40.0 * i) * (i % 2 ? -1 : 1);
    // The largest radius is 83, so even full circles would fit the spacing of 205 without
    // touching.
    s.Arc({110.0 + 205 * i, 480}, 35 + 8.0 * i, 20.0 * i, sweep);
  }
  // Lines at every 7.5 degrees from level to plumb.
  for (int i = 0; i <= 12; ++i) {
    // Lines of 110 from starts 120 apart leave a gap even where they lie level.
    const Point a{60.0 + 120 * i, 760};
    s.Line(a, Polar(a, 110, 7.5 * i));
  }
  // Rectangles, one of them turned: L junctions at the corners.
  s.Polygon({{60, 820}, {360, 820}, {360, 1000}, {60, 1000}});
  s.Polygon({{420, 840}, {620, 840}, {620, 960}, {420, 960}});
  s.Polygon(RotatedRectangle({800, 910}, 220, 120, 12));
  // T junctions: level, plumb and at an angle.
  s.Line({960, 820}, {1160, 820});
  s.Line({1060, 820}, {1060, 940});
  s.Junction({1060, 820});
  s.Line({1220, 800}, {1220, 960});
  s.Line({1220, 880}, {1340, 880});
  s.Junction({1220, 880});
  const Point barA{1380, 800}, barB{1570, 860};
  const Point foot{(barA.x + barB.x) / 2, (barA.y + barB.y) / 2};
  // The y axis points down, so the difference is negated to get a counter-clockwise angle. Here
  // atan2(-60, 190) is about -17.5 degrees, and taking 90 off gives the perpendicular that hangs
  // below the bar.
  const double barDeg = std::atan2(-(barB.y - barA.y), barB.x - barA.x) / kDegree;
  s.Line(barA, barB);
  s.Line(foot, Polar(foot, 110, barDeg - 90));
  s.Junction(foot);
  // X junctions: crossing lines, a turned and an upright cross.
  s.Line({960, 1000}, {1160, 1140});
  s.Line({960, 1140}, {1160, 1000});
  s.Junction({1060, 1070});
  s.Line({1220, 1070}, {1380, 1070});
  s.Line({1300, 990}, {1300, 1150});
  s.Junction({1300, 1070});
  // A slot: two lines joined to two half circles.
  s.Line({100, 1080}, {300, 1080});
  s.Line({100, 1160}, {300, 1160});
  // Both half circles start at the top, 90 degrees. This one runs clockwise round the right end,
  // the next counter-clockwise round the left, and radius 40 is half the gap of 80, so they end on
  // the lower line.
  s.Arc({300, 1120}, 40, 90, -180);
  s.Arc({100, 1120}, 40, 90, 180);
  for (Point p : {Point{100, 1080}, Point{300, 1080}, Point{100, 1160}, Point{300, 1160}}) {
    s.Junction(p);
  }
  // An L corner at an odd angle.
  s.Line({420, 1060}, {600, 1060});
  s.Line({420, 1060}, {500, 1160});
  s.Junction({420, 1060});
  return s.Take();
}

// Works on grey values in the order turn, blur, noise, threshold, and then turns the recorded
// primitives by the same angle so that they still fit the pixels. The input drawing is left as it
// was.
KnownDrawing ScanLike(const KnownDrawing& clean, double turnDeg, double blur, double noise,
                      uint32_t seed) {
  const SampleCanvas& in = clean.canvas;
  const int w = in.width, h = in.height;
  const double cx = w / 2.0, cy = h / 2.0;
  const double cs = std::cos(turnDeg * kDegree), sn = std::sin(turnDeg * kDegree);
  // Turned (counterclockwise as seen) by sampling the source bilinearly.
  std::vector<float> grey(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x - cx, dy = y - cy;
      // Goes backwards from target to source, so no target pixel stays unfilled. With 90 degrees
      // the target 10 above the centre reads the source 10 to its right.
      const double sx = cx + dx * cs - dy * sn, sy = cy + dx * sn + dy * cs;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      // The four weights add up to 1. At() gives 0 outside the canvas, so corners turned in from
      // beyond the edge become paper.
      grey[static_cast<size_t>(y) * w + x] = static_cast<float>(
          (1 - fx) * (1 - fy) * in.At(x0, y0) + fx * (1 - fy) * in.At(x0 + 1, y0) +
          (1 - fx) * fy * in.At(x0, y0 + 1) + fx * fy * in.At(x0 + 1, y0 + 1));
    }
  }
  if (blur > 0) {
    // Three standard deviations each way: a blur of 0.8 gives radius 3 and seven weights.
    const int radius = static_cast<int>(std::ceil(3 * blur));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
      sum += kernel[i + radius] = std::exp(-0.5 * i * i / (blur * blur));
    }
    // With weights that sum to 1, solid ink stays at 1 and the threshold of 0.5 keeps its meaning.
    for (double& k : kernel) k /= sum;
    // One pass along the rows, one down the columns; edges repeat.
    auto pass = [&](const std::vector<float>& from, bool rows) {
      std::vector<float> to(from.size());
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          double v = 0;
          for (int i = -radius; i <= radius; ++i) {
            int sx = rows ? std::clamp(x + i, 0, w - 1) : x;
            int sy = rows ? y : std::clamp(y + i, 0, h - 1);
            v += kernel[i + radius] * from[static_cast<size_t>(sy) * w + sx];
          }
          to[static_cast<size_t>(y) * w + x] = static_cast<float>(v);
        }
      }
      return to;
    };
    // A Gaussian can be split into two one-dimensional passes, which costs 14 products a pixel
    // instead of 49 at radius 3.
    grey = pass(pass(grey, true), false);
  }
  KnownDrawing out{SampleCanvas(w, h), clean.drawn};
  Noise random(seed);
  for (size_t i = 0; i < grey.size(); ++i) {
    // Each pixel takes one normal number in row order, which ties the pattern to the seed. A value
    // of exactly 0.5 is paper.
    out.canvas.ink[i] = grey[i] + noise * random.Normal() > 0.5 ? 1 : 0;
  }
  auto turn = [&](Point p) {
    const double dx = p.x - cx, dy = p.y - cy;
    // The inverse of the sampling step: with 90 degrees a point 10 right of the centre moves to 10
    // above it, where the pixels went.
    return Point{cx + dx * cs + dy * sn, cy - dx * sn + dy * cs};
  };
  for (DrawnLine& l : out.drawn.lines) l = {turn(l.a), turn(l.b)};
  for (DrawnArc& a : out.drawn.arcs) {
    a.centre = turn(a.centre);
    // Turning shifts the start angle; radius and sweep do not change.
    a.startDeg += turnDeg;
  }
  for (Point& p : out.drawn.junctions) p = turn(p);
  return out;
}

}  // namespace pixtra::sample
