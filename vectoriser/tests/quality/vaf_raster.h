/*
 * Replays the lines, arcs and Beziers of a parsed VAF document as closely spaced points, each
 * setting a single pixel in a mask. RenderVaf walks the elements, hands each stroke to the
 * renderer for its kind and counts it; the renderers all write through InkMask::Set. CoveredShare
 * then compares two masks in one direction, so finding both missing and surplus ink takes one call
 * each way.
 */
#pragma once
// Renders the strokes of a VAF file back into pixels and compares them with
// the drawing that was traced, within a distance tolerance.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "vectoriser/vaf_reader.h"

namespace pixtra::vectoriser::quality {

// One byte per pixel, row-major; 1 = ink.
struct InkMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> ink;

  InkMask(int w, int h) : width(w), height(h), ink(size_t(w) * size_t(h), 0) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Blank outside the mask, so CoveredShare can probe a disc that hangs over the edge.
  uint8_t At(int x, int y) const { return Inside(x, y) ? ink[size_t(y) * width + x] : 0; }
  void Set(double x, double y) {
    // Whole coordinates are pixel centres: 2.4 lands in column 2, 2.5 in column 3. Points that
    // round to a pixel off the mask are dropped.
    const int ix = int(std::lround(x)), iy = int(std::lround(y));
    if (Inside(ix, iy)) ink[size_t(iy) * width + ix] = 1;
  }
};

struct Primitives {
  int lines = 0;
  int arcs = 0;
  int beziers = 0;
  int total() const { return lines + arcs + beziers; }
};

inline void RenderSegment(InkMask& mask, double x0, double y0, double x1, double y1) {
  // Samples lie at most a quarter pixel apart: a segment from (0,0) to (3,4) has length 5 and gets
  // 20 steps. The minimum of 1 keeps a zero-length segment from dividing by zero and still leaves
  // a dot.
  const int steps = std::max(1, int(std::ceil(std::hypot(x1 - x0, y1 - y0) * 4)));
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    mask.Set(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
  }
}

// Arcs run counterclockwise on the screen (y down) from angle1 to angle2,
// in tenths of a degree.
inline void RenderArc(InkMask& mask, const VafArc& a) {
  // An end angle below the start has passed zero: 350 to 10 degrees becomes 350 to 370, a sweep of
  // 20. Equal angles give no sweep, only a dot.
  double from = a.angle1 / 10.0, to = a.angle2 / 10.0;
  while (to < from) to += 360;
  const double r = a.radiusX;
  const int steps = std::max(8, int(std::ceil((to - from) * M_PI / 180 * r * 4)));
  for (int i = 0; i <= steps; ++i) {
    const double t = (from + (to - from) * i / steps) * M_PI / 180;
    // The sine is subtracted because y grows downwards; adding it would turn the arc clockwise.
    mask.Set(a.centre.x + r * std::cos(t), a.centre.y - r * std::sin(t));
  }
}

inline void RenderBezier(InkMask& mask, const VafBezier& b) {
  // The control polygon is never shorter than the curve. Equal steps in t are not equal distances,
  // but with four steps per pixel of polygon neighbouring samples stay within 0.75 pixel, so the
  // stroke has no gaps.
  const double len = std::hypot(b.control1.x - b.start.x, b.control1.y - b.start.y) +
                     std::hypot(b.control2.x - b.control1.x, b.control2.y - b.control1.y) +
                     std::hypot(b.end.x - b.control2.x, b.end.y - b.control2.y);
  const int steps = std::max(8, int(std::ceil(len * 4)));
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps, s = 1 - t;
    const double k0 = s * s * s, k1 = 3 * s * s * t, k2 = 3 * s * t * t, k3 = t * t * t;
    mask.Set(k0 * b.start.x + k1 * b.control1.x + k2 * b.control2.x + k3 * b.end.x,
             k0 * b.start.y + k1 * b.control1.y + k2 * b.control2.y + k3 * b.end.y);
  }
}

inline InkMask RenderVaf(const VafDocument& doc, int width, int height, Primitives* counted) {
  InkMask mask(width, height);
  Primitives p;
  for (const VafElement& e : doc.elements) {
    if (const VafLine* l = std::get_if<VafLine>(&e)) {
      RenderSegment(mask, l->from.x, l->from.y, l->to.x, l->to.y);
      ++p.lines;
    } else if (const VafArc* a = std::get_if<VafArc>(&e)) {
      RenderArc(mask, *a);
      ++p.arcs;
    } else if (const VafBezier* b = std::get_if<VafBezier>(&e)) {
      RenderBezier(mask, *b);
      ++p.beziers;
    }
  }
  // Overwrites the caller's counts instead of adding to them.
  if (counted != nullptr) *counted = p;
  return mask;
}

// Share of the ink pixels of `from` that have an ink pixel of `to` within
// `radius` (Euclidean); 1 when `from` has no ink.
inline double CoveredShare(const InkMask& from, const InkMask& to, int radius) {
  // Offsets are worked out once for all pixels: radius 0 gives only the pixel itself, radius 1
  // gives 5 offsets, radius 2 gives 13.
  std::vector<std::pair<int, int>> disc;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy <= radius * radius) disc.emplace_back(dx, dy);
    }
  }
  int64_t ink = 0, covered = 0;
  for (int y = 0; y < from.height; ++y) {
    for (int x = 0; x < from.width; ++x) {
      if (!from.At(x, y)) continue;
      ++ink;
      for (auto [dx, dy] : disc) {
        if (to.At(x + dx, y + dy)) {
          ++covered;
          break;
        }
      }
    }
  }
  return ink == 0 ? 1.0 : double(covered) / double(ink);
}

}  // namespace pixtra::vectoriser::quality
