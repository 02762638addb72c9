#pragma once
// The corner detector of outline tracing: a sliding window over the contour
// points and a short queue of scored candidates from which corners are picked.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>

#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {

// The last 11 contour points P0 ... P10, P10 the newest.
struct CornerWindow {
  static constexpr int kSize = 11;
  std::array<PixelPoint, kSize> points{};
  int count = 0;

  void Clear() { count = 0; }
  // Appends while filling, then shifts everything by one.
  void Push(PixelPoint p);
  bool Full() const { return count == kSize; }
};

struct CornerCandidate {
  int16_t x = 0;
  int16_t y = 0;
  double score = 0;
  double deviation = 0;  // mean leg deviation
  friend bool operator==(const CornerCandidate&, const CornerCandidate&) = default;
};
std::ostream& operator<<(std::ostream& out, const CornerCandidate& c);

// Up to 10 candidates, oldest first.
struct CornerQueue {
  static constexpr int kSize = 10;
  std::array<CornerCandidate, kSize> entries{};
  int count = 0;

  void Clear() { count = 0; }
  // Drops the oldest first when full.
  void Append(const CornerCandidate& c);
  // Removes entries 0 ... last, keeping the rest in order.
  void RemoveUpTo(int last);
};

// Scores the middle point of the window: the turning angle between the two
// legs minus 20 times their mean deviation from straight, raised to 0.
CornerCandidate ScoreCornerWindow(const CornerWindow& window, PixelGeometry& geometry);

namespace detail {
// The same score worked out on the points as reals, truncating each leg's
// sums back to 16 bits as the integer version does, and every deviation
// from LineDistance; the tests hold both to identical candidates.
CornerCandidate ScoreCornerWindowReference(const CornerWindow& window, PixelGeometry& geometry);
}  // namespace detail

// Index of the queue entry to take as a corner, or -1 when none is due yet:
// the queue must be full and its oldest score above cornerAngle.
int PickCorner(const CornerQueue& queue, double cornerAngle);

// One contour point in, maybe one corner out (a point offered earlier).
// A score is never above its window's turning angle, so a window is scored in
// full only once a corner may be due: while the oldest candidate turns by no
// more than the corner angle, none is.
class CornerDetector {
 public:
  // cornerAngle: the score a corner must exceed (the shell's corner angle).
  CornerDetector(PixelGeometry& geometry, double cornerAngle)
      : geometry_(geometry), cornerAngle_(cornerAngle) {}
  void Clear() {
    window_.Clear();
    queue_.Clear();
  }
  void Prime(PixelPoint p) { window_.Push(p); }
  // Inline, and the steps behind it answer in registers: an optional built
  // out of line and returned through memory stalled every contour point.
  std::optional<PixelPoint> Offer(PixelPoint p) {
    PixelPoint corner;
    if (Take(p) && PickDue(corner)) return corner;
    return std::nullopt;
  }

  // The candidates, every one scored in full.
  const CornerQueue& queue();

 private:
  // Moves the window on by p and queues its middle point scored by its turning
  // angle; true when a corner may be due.
  bool Take(PixelPoint p);
  // The corner picked from the queue, scored in full, if one is due.
  bool PickDue(PixelPoint& corner);
  // Scores queue entry i in full if it has only its turning angle yet.
  void Complete(int i);

  static constexpr size_t kKept = 16;  // at least CornerQueue::kSize
  PixelGeometry& geometry_;
  double cornerAngle_;
  CornerWindow window_;
  CornerQueue queue_;
  // The window of each candidate, by its number modulo kKept, and whether the
  // candidate holds only the window's turning angle as its score.
  std::array<CornerWindow, kKept> windows_{};
  std::array<bool, kKept> pending_{};
  uint64_t appended_ = 0;  // candidates appended so far
};

}  // namespace pixtra::vectoriser
