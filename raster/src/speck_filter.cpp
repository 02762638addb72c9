#include "raster/speck_filter.h"

#include <algorithm>
#include <vector>

namespace pixtra::raster {

namespace {

// Per-pixel state of the search.
enum : uint8_t { kUnseen = 0, kQueued = 1, kLarge = 2 };

class SpeckSearch {
 public:
  SpeckSearch(RasterImage& image, int maxPixels)
      : image_(image),
        width_(image.Width()),
        height_(image.Height()),
        max_(maxPixels),
        state_(size_t(width_) * size_t(height_), kUnseen) {}

  // Removes the small components of colour `ink` (8-connected for ink, 4 for
  // paper); returns how many.
  int64_t Run(bool ink) {
    int64_t removed = 0;
    std::fill(state_.begin(), state_.end(), kUnseen);
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = image_.Row(y);
      for (int x = 0; x < width_; ++x) {
        // Whole bytes of the other colour are skipped.
        if ((x & 7) == 0 && x + 8 <= width_ && row[x >> 3] == (ink ? 0xFF : 0x00)) {
          x += 7;
          continue;
        }
        if (Black(x, y) != ink || state_[Index(x, y)] != kUnseen) continue;
        // Beside a large part of the same colour: large too. This keeps the
        // wide background and big areas of ink at a few steps per pixel.
        if (x > 0 && Black(x - 1, y) == ink && state_[Index(x - 1, y)] == kLarge) {
          state_[Index(x, y)] = kLarge;
          continue;
        }
        if (Small(x, y, ink)) {
          for (int i : component_) Set(i % width_, i / width_, !ink);
          ++removed;
        }
      }
    }
    return removed;
  }

 private:
  size_t Index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
  bool Black(int x, int y) const { return image_.IsBlack(x, y); }
  void Set(int x, int y, bool black) {
    uint8_t& b = image_.Row(y)[x >> 3];
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    b = black ? uint8_t(b & ~bit) : uint8_t(b | bit);
  }

  // Gathers the component from (x, y) into component_ while it stays small.
  // A component that grows past the limit, meets one known to be large or
  // (paper) touches the edge is large: everything it reached is marked so,
  // and later searches stop as soon as they meet it.
  bool Small(int x, int y, bool ink) {
    component_.clear();
    component_.push_back(int(Index(x, y)));
    state_[Index(x, y)] = kQueued;
    bool large = false;
    for (size_t next = 0; next < component_.size() && !large; ++next) {
      const int cx = component_[next] % width_, cy = component_[next] / width_;
      for (int dy = -1; dy <= 1 && !large; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!ink && dx != 0 && dy != 0)) continue;
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) {
            if (!ink) {
              large = true;
              break;
            }
            continue;
          }
          if (Black(nx, ny) != ink) continue;
          uint8_t& s = state_[Index(nx, ny)];
          if (s == kLarge) {
            large = true;
            break;
          }
          if (s == kQueued) continue;
          s = kQueued;
          component_.push_back(int(Index(nx, ny)));
          if (int(component_.size()) > max_) {
            large = true;
            break;
          }
        }
      }
    }
    if (large) {
      for (int i : component_) state_[size_t(i)] = kLarge;
    }
    return !large;
  }

  RasterImage& image_;
  int width_, height_, max_;
  std::vector<uint8_t> state_;
  std::vector<int> component_;
};

}  // namespace

SpeckCounts RemoveSpecks(RasterImage& image, int maxPixels) {
  SpeckCounts counts;
  if (maxPixels <= 0 || !image.HasImage() || image.Width() <= 0 || image.Height() <= 0)
    return counts;
  SpeckSearch search(image, maxPixels);
  counts.specks = search.Run(true);
  counts.holes = search.Run(false);
  return counts;
}

}  // namespace pixtra::raster
