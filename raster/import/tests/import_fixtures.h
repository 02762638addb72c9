#pragma once
// Drawings and grey pictures the import tests start from.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>

#include "raster/binarise.h"
#include "raster/raster_image.h"

namespace pixtra::raster::testing {

// A small technical drawing: a frame, horizontal and vertical strokes, a
// circle, a diagonal and a filled block, strokes `thick` pixels wide, drawn
// turned clockwise by `degrees` about the centre.
inline RasterImage Drawing(int width, int height, int thick = 3, double degrees = 0) {
  RasterImage image;
  CreateBlankImage(image, width, height);
  const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  const double cx = width / 2.0, cy = height / 2.0;
  auto ink = [&](double x, double y) {
    const double w = width, h = height, t = thick;
    const bool frame =
        (x >= 0.05 * w && x < 0.95 * w && y >= 0.05 * h && y < 0.95 * h) &&
        !(x >= 0.05 * w + t && x < 0.95 * w - t && y >= 0.05 * h + t && y < 0.95 * h - t);
    const bool hline = std::abs(y - 0.3 * h) < t / 2.0 && x > 0.1 * w && x < 0.6 * w;
    const bool hline2 = std::abs(y - 0.7 * h) < t / 2.0 && x > 0.2 * w && x < 0.9 * w;
    const bool vline = std::abs(x - 0.75 * w) < t / 2.0 && y > 0.1 * h && y < 0.6 * h;
    const double r = std::hypot(x - 0.35 * w, y - 0.55 * h);
    const bool circle = std::abs(r - 0.12 * h) < t / 2.0;
    const bool diagonal = std::abs((x - 0.1 * w) - (y - 0.1 * h)) < t / 1.5 && x < 0.3 * w;
    const bool block = x > 0.8 * w && x < 0.9 * w && y > 0.8 * h && y < 0.9 * h;
    return frame || hline || hline2 || vline || circle || diagonal || block;
  };
  for (int v = 0; v < height; ++v) {
    for (int u = 0; u < width; ++u) {
      // The point of the upright drawing that the clockwise turn brought here.
      const double du = u + 0.5 - cx, dv = v + 0.5 - cy;
      const double x = cx + du * c + dv * s, y = cy - du * s + dv * c;
      if (ink(x, y)) image.SetPixel(u, v, true);
    }
  }
  return image;
}

// The image as grey: ink at `inkLevel`, paper at `paperLevel`, plus uniform
// noise of ±noise from a fixed seed.
inline GreyImage GreyOf(const RasterImage& image, int inkLevel, int paperLevel, int noise = 0) {
  GreyImage g;
  g.width = image.Width();
  g.height = image.Height();
  g.pixels.resize(static_cast<size_t>(g.width) * g.height);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      int v = image.IsBlack(x, y) ? inkLevel : paperLevel;
      if (noise) v += jitter(random);
      g.Row(y)[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
  return g;
}

// Pixels where the two images differ (same size assumed).
inline int64_t DifferentPixels(const RasterImage& a, const RasterImage& b) {
  int64_t n = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) n += a.IsBlack(x, y) != b.IsBlack(x, y);
  }
  return n;
}

// The image as a descriptor with its bits.
inline RasterDesc DescWithBits(const RasterImage& image) {
  RasterDesc desc = DescFromImage(image);
  desc.bits = image.bitmap;
  return desc;
}

inline RasterImage ImageOf(RasterDesc&& desc) {
  RasterImage image;
  CreateImageFromDesc(image, std::move(desc));
  return image;
}

}  // namespace pixtra::raster::testing
