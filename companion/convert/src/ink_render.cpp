#include "convert/ink_render.h"

#include <algorithm>
#include <cmath>

namespace pixtra::convert {

namespace {

// Fills the pixels within `r` of the segment p-q: per row, the span where
// the row meets the capsule (a convex shape, so one interval).
void Capsule(InkImage& img, Point p, Point q, double r) {
  double y0 = std::min(p.y, q.y) - r, y1 = std::max(p.y, q.y) + r;
  // The small allowance keeps rounding noise of foreign coordinates from
  // moving an edge by a whole pixel.
  constexpr double kEps = 1e-4;
  int jFirst = std::max(0, int(std::ceil(y0 - kEps)));
  int jLast = std::min(img.height - 1, int(std::floor(y1 + kEps)));
  double dx = q.x - p.x, dy = q.y - p.y, len = std::sqrt(dx * dx + dy * dy);
  double ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
  for (int j = jFirst; j <= jLast; ++j) {
    double lo = INFINITY, hi = -INFINITY;
    auto disc = [&](Point c) {
      double h = r * r - (j - c.y) * (j - c.y) + kEps;
      if (h < 0) return;
      double w = std::sqrt(h);
      lo = std::min(lo, c.x - w);
      hi = std::max(hi, c.x + w);
    };
    disc(p);
    disc(q);
    if (len > 0) {
      // Along the segment: 0 <= ux (x - px) + uy (j - py) <= len;
      // across it: |-uy (x - px) + ux (j - py)| <= r.
      double a = -INFINITY, b = INFINITY;
      auto clip = [&](double k, double c, double from, double to) {  // from <= k x + c <= to
        if (std::fabs(k) < 1e-12) {
          if (c < from || c > to) a = INFINITY, b = -INFINITY;
          return;
        }
        double x1 = (from - c) / k, x2 = (to - c) / k;
        if (x1 > x2) std::swap(x1, x2);
        a = std::max(a, x1);
        b = std::min(b, x2);
      };
      clip(ux, -ux * p.x + uy * (j - p.y), 0, len);
      clip(-uy, uy * p.x + ux * (j - p.y), -r, r);
      if (a <= b) lo = std::min(lo, a), hi = std::max(hi, b);
    }
    if (!(lo <= hi)) continue;
    int iFirst = std::max(0, int(std::ceil(lo - kEps)));
    int iLast = std::min(img.width - 1, int(std::floor(hi + kEps)));
    if (iFirst > iLast) continue;
    uint8_t* row = img.ink.data() + size_t(j) * img.width;
    std::fill(row + iFirst, row + iLast + 1, uint8_t{1});
  }
}

}  // namespace

Result<InkImage> RenderInk(const Drawing& d, const InkOptions& o) {
  if (!(o.scale > 0) || !std::isfinite(o.scale) || o.margin < 0 || o.margin > 100000 ||
      !(std::fabs(o.shift) <= 1))
    return Status::Fail("Ungültiger Maßstab");
  double w = std::ceil(d.width * o.scale) + 2.0 * o.margin,
         h = std::ceil(d.height * o.scale) + 2.0 * o.margin;
  if (!(w >= 1 && h >= 1) || w * h > double(kMaxInkPixels) || w > 1e6 || h > 1e6) {
    return Status::Fail("Bild zu groß für die Umwandlung in eine Bitmap");
  }
  InkImage img;
  img.width = int(w);
  img.height = int(h);
  img.ink.assign(size_t(img.width) * img.height, 0);
  double r = std::max(o.lineWidth, 1.0) / 2;
  // A one-pixel line joins its diagonal steps.
  if (r < 0.75) r = 0.75;
  double tolerance = 0.25 / o.scale;  // a quarter pixel: invisible once rounded to pixels
  auto map = [&](Point p) {
    return Point{p.x * o.scale + o.margin + o.shift, p.y * o.scale + o.margin + o.shift};
  };
  for (const Segment& s : d.segments) {
    Point last = map(StartOf(s));
    if (const auto* a = std::get_if<ArcSegment>(&s)) {
      // The traced end points may lie off the circle: draw the circle's arc.
      bool back = ArcReversed(*a);
      last = map(ArcPoint(*a, back ? a->angle2 : a->angle1));
      ArcSegment exact = *a;
      exact.to = ArcPoint(*a, back ? a->angle1 : a->angle2);
      if (ArcSweep(*a) >= 360 - 1e-9) exact.to = ArcPoint(*a, a->angle1);
      FlattenSegment(Segment{exact}, tolerance, [&](Point p) {
        Point q = map(p);
        Capsule(img, last, q, r);
        last = q;
      });
      continue;
    }
    FlattenSegment(s, tolerance, [&](Point p) {
      Point q = map(p);
      Capsule(img, last, q, r);
      last = q;
    });
  }
  return img;
}

}  // namespace pixtra::convert
