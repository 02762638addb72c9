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
#include <vector>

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

// The vertical cracks of the image that traced outlines have run along: the
// crack x of a row lies between pixel x - 1 and pixel x (0 .. width). Every
// crack between ink and background belongs to exactly one outline, so the
// scan starts a trace only at a crack no outline has taken yet.
class CrackMarks {
 public:
  CrackMarks(int width, int height)
      : stride_(size_t(width) + 2), height_(height), bits_((stride_ * size_t(height) + 63) / 64) {}
  void Mark(int x, int y) {
    if (const size_t i = Index(x, y); i != kNone) bits_[i / 64] |= uint64_t{1} << (i % 64);
  }
  bool Marked(int x, int y) const {
    const size_t i = Index(x, y);
    return i != kNone && (bits_[i / 64] >> (i % 64)) & 1;
  }

 private:
  static constexpr size_t kNone = ~size_t{0};
  size_t Index(int x, int y) const {
    if (y < 0 || y >= height_ || x < 0 || size_t(x) >= stride_) return kNone;
    return size_t(y) * stride_ + size_t(x);
  }
  size_t stride_;
  int height_;
  std::vector<uint64_t> bits_;
};

namespace detail {

// The follower's step read from the pixels one at a time; `cracks` is a
// CrackMarks or anything else with its Mark(x, y).
template <class Pixels, class Cracks>
constexpr ContourStep NextContourPixelByReading(Pixels& pixels, int x, int y, int side, int d,
                                                Cracks* cracks) {
  const int sign = side == kOuterBoundary ? -1 : 1;
  if (cracks) {
    // Between the way back and the first candidate lies one more neighbour;
    // the cracks the outline runs along here are those to the background
    // neighbours from the way back round to where it goes on.
    int dir = WrapDirection(d - sign * 3);
    if ((dir == kEast || dir == kWest) &&
        pixels.PixelAt(y + kDirectionDy[dir], x + kDirectionDx[dir]) == 1)
      cracks->Mark(dir == kEast ? x + 1 : x, y);
  }
  for (int k = 0; k < 7; ++k) {
    int dir = WrapDirection(d + sign * (k - 2));
    int nx = x + kDirectionDx[dir];
    int ny = y + kDirectionDy[dir];
    if (pixels.PixelAt(ny, nx) != 1) return {true, nx, ny, dir};
    if (cracks && dir == kEast) cracks->Mark(x + 1, y);
    if (cracks && dir == kWest) cracks->Mark(x, y);
  }
  return {};
}

// The step depends only on the side, the way in and which of the eight
// neighbours are background, so it is worked out once for every case by the
// step itself. Index (side * 8 + d - 1) * 256 + mask, where bit dir - 1 of the
// mask is set when the neighbour in direction dir is not background; entry:
// the direction taken (0: none) and the cracks at (x + 1, y) and (x, y) marked.
inline constexpr uint8_t kStepDirection = 15, kStepMarksEast = 16, kStepMarksWest = 32;

struct NeighbourhoodPixels {  // the centre (1, 1) and its neighbours of `mask`
  int mask;
  constexpr int PixelAt(int row, int column) const {
    for (int dir = 1; dir <= 8; ++dir)
      if (column == 1 + kDirectionDx[dir] && row == 1 + kDirectionDy[dir])
        return (mask >> (dir - 1)) & 1 ? 0 : 1;
    return 1;
  }
};
// Records the cracks a step marks round its pixel (x, y) as kStepMarks bits.
struct StepCracks {
  int x, y;
  uint8_t bits = 0;
  constexpr void Mark(int mx, int my) {
    if (my == y && mx == x + 1) bits |= kStepMarksEast;
    if (my == y && mx == x) bits |= kStepMarksWest;
  }
};

constexpr std::array<uint8_t, 2 * 8 * 256> BuildContourStepTable() {
  std::array<uint8_t, 2 * 8 * 256> table{};
  for (int side = 0; side < 2; ++side)
    for (int d = 1; d <= 8; ++d)
      for (int mask = 0; mask < 256; ++mask) {
        NeighbourhoodPixels pixels{mask};
        StepCracks cracks{1, 1};
        const ContourStep step = NextContourPixelByReading(
            pixels, 1, 1, side == 0 ? kOuterBoundary : kHoleBoundary, d, &cracks);
        table[size_t((side * 8 + d - 1) * 256 + mask)] =
            uint8_t((step.moved ? step.direction : 0) | cracks.bits);
      }
  return table;
}
inline constexpr std::array<uint8_t, 2 * 8 * 256> kContourStepTable = BuildContourStepTable();

// The follower's step from (x, y) as a table entry. A store that can hand over
// the eight neighbours at once (NeighbourMask, -1 where it cannot) has it
// looked up; other pixels are read one at a time.
template <class Pixels>
uint8_t ContourStepCode(Pixels& pixels, int x, int y, int side, int d) {
  if constexpr (requires { pixels.NeighbourMask(y, x); }) {
    if (const int mask = pixels.NeighbourMask(y, x); mask >= 0)
      return kContourStepTable[size_t(((side == kOuterBoundary ? 0 : 8) + ((d - 1) & 7)) * 256 +
                                      mask)];
  }
  StepCracks cracks{x, y};
  const ContourStep step = NextContourPixelByReading(pixels, x, y, side, d, &cracks);
  return uint8_t((step.moved ? step.direction : 0) | cracks.bits);
}

// Takes the step of `code` from (x, y), marking its cracks in `cracks` if given.
inline ContourStep TakeContourStep(uint8_t code, int x, int y, CrackMarks* cracks) {
  if (cracks && (code & kStepMarksEast)) cracks->Mark(x + 1, y);
  if (cracks && (code & kStepMarksWest)) cracks->Mark(x, y);
  const int dir = code & kStepDirection;
  if (dir == 0) return {};
  return {true, x + kDirectionDx[dir], y + kDirectionDy[dir], dir};
}

}  // namespace detail

// One step of the follower from (x, y), which it entered in direction d
// (1 at the start of an outline). Tries seven directions, from the sharp turn
// towards the background side round to the way back, and moves onto the
// first that is not background (ink, traced or a corner mark): so it turns
// back at the tip of a one-pixel spike and goes on where an outline touches
// itself at a corner. It stops only on a lone pixel. With `cracks`, the
// cracks to background east and west of (x, y) it looked at are marked.
template <class Pixels>
ContourStep NextContourPixel(Pixels& pixels, int x, int y, int side, int d,
                             CrackMarks* cracks = nullptr) {
  return detail::TakeContourStep(detail::ContourStepCode(pixels, x, y, side, d), x, y, cracks);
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
// pixel when there is none). The walk is round when it enters the pixel after
// the start again the way it first did; it goes on for kCornerExtraSteps.
// Returns the number of corners marked. With `steps`, the code of every step
// taken is appended to it: marking corners never turns background to ink or
// back, so a walk from the same start takes the same steps.
template <class Pixels>
int FindOutlineCorners(Pixels& pixels, int x, int y, int side, PixelGeometry& geometry,
                       double cornerAngle, std::vector<uint8_t>* steps = nullptr) {
  CornerDetector detector(geometry, cornerAngle);
  const PixelPoint start{int16_t(x), int16_t(y)};
  detector.Prime(start);
  detector.Prime(start);
  int corners = 0;
  int cx = x, cy = y, d = 1;
  int ax = -1, ay = -1, ad = 0;  // the state after the first step
  bool back = false;
  int extra = 0;
  WalkCycleGuard guard;
  for (;;) {
    if (back && extra == kCornerExtraSteps) break;
    if (auto corner = detector.Offer({int16_t(cx), int16_t(cy)})) {
      pixels.SetPixel(corner->y, corner->x, 3);
      ++corners;
    }
    const uint8_t code = detail::ContourStepCode(pixels, cx, cy, side, d);
    if (steps) steps->push_back(code);
    const ContourStep step = detail::TakeContourStep(code, cx, cy, nullptr);
    if (!step.moved) break;
    cx = step.x;
    cy = step.y;
    d = step.direction;
    if (back) {
      ++extra;
    } else if (ad == 0) {
      ax = cx, ay = cy, ad = d;
    } else if (cx == ax && cy == ay && d == ad) {
      back = true;
      extra = 1;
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

// Where TraceOutline sends an outline (its cracks marked in `cracks`, if given):
//   sink.Pump()                       before the pre-pass
//   sink.BeginObject(), sink.EndObject()
//   sink.MoveTo(p)                    at the first point
//   sink.Piece(points, closing)       a run of contour points from one corner
//                                     to the next; closing: the last piece,
//                                     which ends at the first point
//   sink.Progress()                   every 200 traced points
template <class Pixels, class Sink>
void TraceOutline(Pixels& pixels, int x, int y, int side, PixelGeometry& geometry,
                  double cornerAngle, Sink& sink, CrackMarks* cracks = nullptr) {
  sink.Pump();
  // The trace walks from the same start as the pre-pass and marks only ink, so
  // it takes the pre-pass's steps again as far as those go.
  std::vector<uint8_t> steps;
  FindOutlineCorners(pixels, x, y, side, geometry, cornerAngle, &steps);
  sink.BeginObject();

  std::array<PixelPoint, kOutlineBufferSize> buffer;
  int count = 0;
  bool started = false;
  PixelPoint first{};
  // The walk ends when it enters the anchor state again: the pixel where the
  // outline started, entered as it was then (or, when it started at the first
  // pixel, the pixel after it entered by the first step).
  int ax = -1, ay = -1, ad = 0;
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
  bool anchorNext = started;
  WalkCycleGuard guard;
  for (size_t taken = 0;; ++taken) {
    const uint8_t code =
        taken < steps.size() ? steps[taken] : detail::ContourStepCode(pixels, cx, cy, side, d);
    const ContourStep step = detail::TakeContourStep(code, cx, cy, cracks);
    if (!step.moved) break;
    cx = step.x;
    cy = step.y;
    d = step.direction;
    if (started && !anchorNext && cx == ax && cy == ay && d == ad) break;  // round
    if (guard.Repeats(cx, cy, d)) break;  // a cycle without the anchor: bounded
    int v = pixels.PixelAt(cy, cx);
    if (!started) {
      if (v == 3) {
        start(cx, cy);
        ax = cx, ay = cy, ad = d;
        guard = WalkCycleGuard();  // states from the anchor on: it comes round first
      }
      continue;
    }
    if (anchorNext) {
      ax = cx, ay = cy, ad = d;
      anchorNext = false;
      guard = WalkCycleGuard();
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
    if (!(buffer[count - 1] == first) || count == 1) buffer[count++] = first;
    sink.Piece(std::span<const PixelPoint>(buffer.data(), count), true);
  }
  sink.EndObject();
}

}  // namespace pixtra::vectoriser
