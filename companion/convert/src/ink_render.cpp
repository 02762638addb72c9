#include "convert/ink_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixtra::convert {

namespace {

// Sets n > 0 bytes to 1. Most spans are a few pixels: two overlapping
// stores of the largest power of two that fits, instead of a memset call.
inline void FillInk(uint8_t* at, int n) {
  auto put = [](uint8_t* to, auto ones) { std::memcpy(to, &ones, sizeof ones); };
  if (n >= 16) {
    std::memset(at, 1, size_t(n));
  } else if (n >= 8) {
    put(at, uint64_t{0x0101010101010101}), put(at + n - 8, uint64_t{0x0101010101010101});
  } else if (n >= 4) {
    put(at, uint32_t{0x01010101}), put(at + n - 4, uint32_t{0x01010101});
  } else if (n >= 2) {
    put(at, uint16_t{0x0101}), put(at + n - 2, uint16_t{0x0101});
  } else {
    *at = 1;
  }
}

// Fills the pixels within `r` of the segment p-q: per row, the span where
// the row meets the capsule (a convex shape, so one interval). Without
// `capQ` the round cap at q is left out: in a chain of chords the next
// chord's cap at p covers it.
template <bool capQ>
void Capsule(InkImage& img, Point p, Point q, double r) {
  double y0 = std::min(p.y, q.y) - r, y1 = std::max(p.y, q.y) + r;
  // The small allowance keeps rounding noise of foreign coordinates from
  // moving an edge by a whole pixel.
  constexpr double kEps = 1e-4;
  int jFirst = std::max(0, int(std::ceil(y0 - kEps)));
  int jLast = std::min(img.height - 1, int(std::floor(y1 + kEps)));
  double dx = q.x - p.x, dy = q.y - p.y, len = std::sqrt(dx * dx + dy * dy);
  double invLen = len > 0 ? 1 / len : 0;
  double ux = len > 0 ? dx * invLen : 1, uy = len > 0 ? dy * invLen : 0;
  double r2 = r * r + kEps;
  // Along the segment: 0 <= ux (x - px) + uy (j - py) <= len; across it:
  // |-uy (x - px) + ux (j - py)| <= r. Where ux or uy vanishes, that
  // condition does not depend on x and holds for the whole row or none of it.
  bool alongByX = std::fabs(ux) >= 1e-12, acrossByX = std::fabs(uy) >= 1e-12;
  double invUx = alongByX ? 1 / ux : 0, invUy = acrossByX ? 1 / uy : 0;
  for (int j = jFirst; j <= jLast; ++j) {
    double ep = j - p.y;
    // Branch-free where it can be: the rows of a capsule differ in which
    // parts they meet, so branches would mostly be mispredicted.
    double h = r2 - ep * ep;
    double w = std::sqrt(std::max(h, 0.0));
    double lo = h >= 0 ? p.x - w : INFINITY;
    double hi = h >= 0 ? p.x + w : -INFINITY;
    if constexpr (capQ) {
      double eq = j - q.y;
      double hq = r2 - eq * eq;
      double wq = std::sqrt(std::max(hq, 0.0));
      lo = hq >= 0 ? std::min(lo, q.x - wq) : lo;
      hi = hq >= 0 ? std::max(hi, q.x + wq) : hi;
    }
    if (len > 0) {
      double a = -INFINITY, b = INFINITY;
      double along = uy * ep, across = ux * ep;
      if (alongByX) {
        double x1 = p.x - along * invUx, x2 = p.x + (len - along) * invUx;
        a = std::min(x1, x2);
        b = std::max(x1, x2);
      } else if (along < 0 || along > len) {
        a = INFINITY;
      }
      if (acrossByX) {
        double x1 = p.x + (across + r) * invUy, x2 = p.x + (across - r) * invUy;
        a = std::max(a, std::min(x1, x2));
        b = std::min(b, std::max(x1, x2));
      } else if (across < -r || across > r) {
        a = INFINITY;
      }
      bool band = a <= b;
      lo = band ? std::min(lo, a) : lo;
      hi = band ? std::max(hi, b) : hi;
    }
    if (!(lo <= hi)) continue;
    // Pixel columns from ceil(lo) to floor(hi), within the row; truncation
    // rounds towards zero, which is ceiling and floor on the side that matters.
    double from = lo - kEps, to = hi + kEps;
    if (to < 0 || from > img.width - 1) continue;
    int iFirst = from <= 0 ? 0 : int(from) + (int(from) < from);
    int iLast = to >= img.width - 1 ? img.width - 1 : int(to);
    if (iFirst > iLast) continue;
    FillInk(img.ink.data() + size_t(j) * img.width + iFirst, iLast - iFirst + 1);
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
  // Chords are drawn one behind, so that only the last of a chain gets
  // its end cap.
  bool pending = false;
  Point from, to;
  auto chord = [&](Point a, Point b) {
    if (pending) Capsule<false>(img, from, to, r);
    from = a, to = b, pending = true;
  };
  auto endChain = [&] {
    if (pending) Capsule<true>(img, from, to, r);
    pending = false;
  };
  for (const Segment& s : d.segments) {
    Point last = map(StartOf(s));
    const auto* a = std::get_if<ArcSegment>(&s);
    ArcSegment exact;
    if (a) {
      // The traced end points may lie off the circle: draw the circle's arc.
      bool back = ArcReversed(*a);
      last = map(ArcPoint(*a, back ? a->angle2 : a->angle1));
      exact = *a;
      exact.to = ArcPoint(*a, back ? a->angle1 : a->angle2);
      if (ArcSweep(*a) >= 360 - 1e-9) exact.to = ArcPoint(*a, a->angle1);
    }
    if (pending && !(last == to)) endChain();
    FlattenSegment(a ? Segment{exact} : s, tolerance, [&](Point p) {
      Point q = map(p);
      chord(last, q);
      last = q;
    });
  }
  endChain();
  return img;
}

}  // namespace pixtra::convert
