#pragma once
// Outline tracing: the contour follower, the corner pre-pass and the tracer
// that cuts each outline at its corners into pieces for the curve fitter.
// They work on any pixel store with the row cache's PixelAt(row, column) and
// SetPixel(row, column, value), so tests can drive them on a small grid.
//
// Pixel values: 0 ink not yet traced, 1 background (also everything outside
// the image), 2 on an outline already traced, 3 ink marked as a corner.

#include <array>
#include <cstdint>
#include <span>

#include "vectoriser/corner_detector.h"
#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {

// Side of the ink an outline runs along.
enum OutlineSide : int { kOuterBoundary = 0, kHoleBoundary = 1 };

struct ContourStep {
  bool moved = false;  // false: the follower stops here
  int x = 0;
  int y = 0;
  int direction = 0;  // 1 ... 8, the direction taken
};

// One step of the follower from (x, y), which it entered in direction d
// (1 at the start of an outline). Tries six directions, turning towards the
// background side first; moves onto the first ink pixel (0 or 3), stops at
// a traced one (2) or when all six are background.
template <class Pixels>
ContourStep NextContourPixel(Pixels& pixels, int x, int y, int side, int d) {
  const int sign = side == kOuterBoundary ? -1 : 1;
  for (int k = 0; k < 6; ++k) {
    int dir = WrapDirection(d + sign * (k - 2));
    int nx = x + kDirectionDx[dir];
    int ny = y + kDirectionDy[dir];
    int v = pixels.PixelAt(ny, nx);
    if (v == 0 || v == 3) return {true, nx, ny, dir};
    if (v == 2) return {};
  }
  return {};
}

// Detects a walk that is caught in a cycle (Brent's method): a follower on an
// outline that touches itself may never come back to where it began. Each
// state is a pixel and the direction it was entered in; while nothing the
// follower reads changes, the step from a state is always the same, so a
// repeated state means the walk would go round for ever.
class WalkCycleGuard {
 public:
  // True when the walk has gone round a cycle: at the latest about twice the
  // number of steps it took to enter the cycle and go round it once.
  bool Repeats(int x, int y, int d) {
    if (x == savedX_ && y == savedY_ && d == savedD_) return true;
    if (++length_ == power_) {
      savedX_ = x;
      savedY_ = y;
      savedD_ = d;
      power_ *= 2;
      length_ = 0;
    }
    return false;
  }

 private:
  int savedX_ = -1, savedY_ = -1, savedD_ = -1;
  uint64_t power_ = 1;
  uint64_t length_ = 0;
};

// Steps taken past the start pixel so that corners near the start are found.
inline constexpr int kCornerExtraSteps = 19;

// The corner pre-pass: walks the outline from the ink pixel (x, y) once,
// without marking it as traced, and sets every corner found to 3 (the start
// pixel when there is none). Returns the number of corners marked.
template <class Pixels>
int FindOutlineCorners(Pixels& pixels, int x, int y, int side, PixelGeometry& geometry,
                       double cornerAngle) {
  CornerDetector detector(geometry, cornerAngle);
  const PixelPoint start{int16_t(x), int16_t(y)};
  detector.Prime(start);
  detector.Prime(start);
  int corners = 0;
  int cx = x, cy = y, d = 1;
  bool back = false;
  int extra = 0;
  WalkCycleGuard guard;
  for (;;) {
    if (back && extra == kCornerExtraSteps) break;
    if (auto corner = detector.Offer({int16_t(cx), int16_t(cy)})) {
      pixels.SetPixel(corner->y, corner->x, 3);
      ++corners;
    }
    ContourStep step = NextContourPixel(pixels, cx, cy, side, d);
    if (!step.moved) break;
    cx = step.x;
    cy = step.y;
    d = step.direction;
    if (back) {
      ++extra;
    } else if (cx == x && cy == y) {
      back = true;
    } else if (guard.Repeats(cx, cy, d)) {
      break;
    }
  }
  if (corners == 0) pixels.SetPixel(y, x, 3);
  return corners;
}

// A piece is fitted at the latest when its buffer holds more than this.
inline constexpr int kOutlinePieceLimit = 1997;
inline constexpr int kOutlineBufferSize = 2000;
// Progress is reported every this many traced points.
inline constexpr int kOutlineProgressPoints = 200;

// Where TraceOutline sends an outline:
//   sink.Pump()                       before the pre-pass
//   sink.BeginObject(), sink.EndObject()
//   sink.MoveTo(p)                    at the first point
//   sink.Piece(points, closing)       a run of contour points from one corner
//                                     to the next; closing: the last piece,
//                                     which ends at the first point
//   sink.Progress()                   every 200 traced points
template <class Pixels, class Sink>
void TraceOutline(Pixels& pixels, int x, int y, int side, PixelGeometry& geometry,
                  double cornerAngle, Sink& sink) {
  sink.Pump();
  FindOutlineCorners(pixels, x, y, side, geometry, cornerAngle);
  sink.BeginObject();

  std::array<PixelPoint, kOutlineBufferSize> buffer;
  int count = 0;
  bool started = false;
  PixelPoint first{};
  auto start = [&](int px, int py) {
    first = {int16_t(px), int16_t(py)};
    sink.MoveTo(first);
    pixels.SetPixel(py, px, 2);
    buffer[0] = first;
    count = 1;
    started = true;
  };
  if (pixels.PixelAt(y, x) == 3) start(x, y);

  int cx = x, cy = y, d = 1;
  int sinceProgress = 0;
  WalkCycleGuard guard;  // only consulted before the start: after it every step marks a pixel
  for (;;) {
    ContourStep step = NextContourPixel(pixels, cx, cy, side, d);
    if (!step.moved) break;
    cx = step.x;
    cy = step.y;
    d = step.direction;
    int v = pixels.PixelAt(cy, cx);
    if (!started) {
      if (v == 3) {
        start(cx, cy);
      } else if (guard.Repeats(cx, cy, d)) {
        break;
      }
      continue;
    }
    buffer[count++] = {int16_t(cx), int16_t(cy)};
    if (v == 3 || count > kOutlinePieceLimit) {
      sink.Piece(std::span<const PixelPoint>(buffer.data(), count), false);
      buffer[0] = buffer[count - 1];
      count = 1;
    }
    pixels.SetPixel(cy, cx, 2);
    if (++sinceProgress == kOutlineProgressPoints) {
      sinceProgress = 0;
      sink.Progress();
    }
  }
  if (started) {
    buffer[count++] = first;
    sink.Piece(std::span<const PixelPoint>(buffer.data(), count), true);
  }
  sink.EndObject();
}

}  // namespace pixtra::vectoriser
