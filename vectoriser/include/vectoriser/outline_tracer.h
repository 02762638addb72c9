#pragma once
// Outline tracing: the contour follower, the corner pre-pass and the tracer
// that cuts each outline at its corners into pieces for the curve fitter.
// They work on any pixel store with the row cache's PixelAt(row, column) and
// SetPixel(row, column, value), so tests can drive them on a small grid.
//
// Pixel values: 0 ink not yet traced, 1 background (also everything outside
// the image), 2 on an outline already traced, 3 ink marked as a corner.

#include <algorithm>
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
//
// The scan asks only about its own row and the rows below it, so a row's marks
// are dropped once the scan has left it (BeginRow), and a row below the scan
// keeps a list of the cracks marked in it until the scan gets there: the marks
// cost memory in proportion to the outlines met so far, not to the page. The
// lists are chains of small blocks from one pool, so marking allocates nothing
// once the pool has grown. A list as long as the row's bits turns into bits,
// which bounds a row at its size as bits.
class CrackMarks {
 public:
  CrackMarks(int width, int height)
      : stride_(uint32_t(std::max(width, 0)) + 2),
        height_(height),
        words_((stride_ + 31) / 32),
        current_(words_),
        rows_(size_t(std::max(height, 0))) {}
  // The scan has reached row y; rows only ever go down. The marks of the rows
  // above it are dropped, and marking there has no effect from now on.
  void BeginRow(int y) {
    if (y <= row_) return;
    std::fill(current_.begin(), current_.end(), 0);
    for (int r = row_ + 1; r < y && r < height_; ++r) Release(rows_[size_t(r)], false);
    row_ = y;
    if (y < height_) Release(rows_[size_t(y)], true);
  }
  void Mark(int x, int y) {
    if (y < row_ || y >= height_ || x < 0 || uint32_t(x) >= stride_) return;
    const uint32_t c = uint32_t(x);
    if (y == row_) {
      current_[c / 32] |= uint32_t{1} << (c % 32);
      return;
    }
    Row& row = rows_[size_t(y)];
    if (row.count == kBits) {
      bits_[size_t(row.first) * words_ + c / 32] |= uint32_t{1} << (c % 32);
      return;
    }
    if (row.count % kBlockCracks == 0 || row.count + 1 == words_)
      return MarkInNewBlockOrBits(row, c);
    blocks_[row.first][row.count++ % kBlockCracks] = c;
  }
  // False for the rows the scan has left.
  bool Marked(int x, int y) const {
    if (y < row_ || y >= height_ || x < 0 || uint32_t(x) >= stride_) return false;
    const uint32_t c = uint32_t(x);
    if (y == row_) return (current_[c / 32] >> (c % 32)) & 1;
    const Row& row = rows_[size_t(y)];
    if (row.count == kBits) return (bits_[size_t(row.first) * words_ + c / 32] >> (c % 32)) & 1;
    if (row.count == 0) return false;
    bool found = false;
    ForEachCrack(row, [&](uint32_t m) { found = found || m == c; });
    return found;
  }

 private:
  static constexpr uint32_t kNone = ~uint32_t{0};
  static constexpr uint32_t kBits = ~uint32_t{0};  // Row::count of a row held as bits
  static constexpr uint32_t kBlockCracks = 8;
  using Block = std::array<uint32_t, kBlockCracks>;
  // A list: `count` cracks, the newest block `first` holding count % 8 of them
  // (all 8 when that is 0), the blocks after it (next_) full. As bits: the slot
  // `first` of bits_.
  struct Row {
    uint32_t first = kNone;
    uint32_t count = 0;
  };

  // The rare paths stay out of line, which keeps Mark short.
  [[gnu::noinline]] void MarkInNewBlockOrBits(Row& row, uint32_t c) {
    if (row.count % kBlockCracks == 0) row.first = NewBlock(row.first);
    blocks_[row.first][row.count++ % kBlockCracks] = c;
    if (row.count == words_) TurnIntoBits(row);
  }
  uint32_t NewBlock(uint32_t next) {
    uint32_t b = freeBlocks_;
    if (b == kNone) {
      b = uint32_t(blocks_.size());
      blocks_.emplace_back();
      next_.push_back(next);
    } else {
      freeBlocks_ = next_[b];
      next_[b] = next;
    }
    return b;
  }
  // Calls f for every crack of a list row; returns its last block.
  template <class F>
  uint32_t ForEachCrack(const Row& row, F f) const {
    uint32_t in = row.count % kBlockCracks == 0 ? kBlockCracks : row.count % kBlockCracks;
    for (uint32_t b = row.first;; b = next_[b], in = kBlockCracks) {
      for (uint32_t i = 0; i < in; ++i) f(blocks_[b][i]);
      if (next_[b] == kNone) return b;
    }
  }
  // Gives the row's blocks or bits back, spreading its marks into current_ first if asked.
  void Release(Row& row, bool toCurrent) {
    if (row.count == kBits) {
      const auto slot = bits_.begin() + ptrdiff_t(size_t(row.first) * words_);
      if (toCurrent) std::copy(slot, slot + ptrdiff_t(words_), current_.begin());
      std::fill(slot, slot + ptrdiff_t(words_), 0);
      freeSlots_.push_back(row.first);
    } else if (row.count > 0) {
      const uint32_t last =
          toCurrent
              ? ForEachCrack(row, [&](uint32_t m) { current_[m / 32] |= uint32_t{1} << (m % 32); })
              : ForEachCrack(row, [](uint32_t) {});
      next_[last] = freeBlocks_;
      freeBlocks_ = row.first;
    }
    row = Row();
  }
  void TurnIntoBits(Row& row) {
    uint32_t slot;
    if (freeSlots_.empty()) {
      slot = uint32_t(bits_.size() / words_);
      bits_.resize(bits_.size() + words_);
    } else {
      slot = freeSlots_.back();
      freeSlots_.pop_back();
    }
    const auto bits = bits_.begin() + ptrdiff_t(size_t(slot) * words_);
    ForEachCrack(row, [&](uint32_t m) { bits[m / 32] |= uint32_t{1} << (m % 32); });
    Release(row, false);
    row.first = slot;
    row.count = kBits;
  }

  uint32_t stride_;
  int height_;
  uint32_t words_;  // of a row as bits
  int row_ = 0;     // the scan's row, held as bits in current_
  std::vector<uint32_t> current_;
  std::vector<Row> rows_;
  std::vector<Block> blocks_;
  // Of each block: the row's block of earlier cracks, or the next free block.
  std::vector<uint32_t> next_;
  uint32_t freeBlocks_ = kNone;
  std::vector<uint32_t> bits_;  // slots of words_ for the rows held as bits, zero when free
  std::vector<uint32_t> freeSlots_;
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
// `stepBuffer`, if given, holds the pre-pass's steps (a scan passes the same
// one for every outline, to keep its memory); else a buffer of its own does.
template <class Pixels, class Sink>
void TraceOutline(Pixels& pixels, int x, int y, int side, PixelGeometry& geometry,
                  double cornerAngle, Sink& sink, CrackMarks* cracks = nullptr,
                  std::vector<uint8_t>* stepBuffer = nullptr) {
  sink.Pump();
  // The trace walks from the same start as the pre-pass and marks only ink, so
  // it takes the pre-pass's steps again as far as those go.
  std::vector<uint8_t> ownSteps;
  std::vector<uint8_t>& steps = stepBuffer ? *stepBuffer : ownSteps;
  steps.clear();
  FindOutlineCorners(pixels, x, y, side, geometry, cornerAngle, &steps);
  // In locals: the walk's stores of pixels could otherwise alias the buffer's.
  const uint8_t* const preSteps = steps.data();
  const size_t preStepCount = steps.size();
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
        taken < preStepCount ? preSteps[taken] : detail::ContourStepCode(pixels, cx, cy, side, d);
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
