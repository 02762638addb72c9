#include "raster/speck_filter.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace pixtra::raster {

namespace {

class SpeckSearch {
 public:
  SpeckSearch(RasterImage& image, int maxPixels)
      : image_(image),
        width_(image.Width()),
        height_(image.Height()),
        max_(maxPixels),
        // calloc: the system hands out zeroed pages as they are first
        // touched, and a search touches few of them.
        state_(static_cast<uint8_t*>(std::calloc(size_t(width_) * size_t(height_), 1))) {}

  bool ok() const { return state_ != nullptr; }

  // Removes the small components of colour `ink` (8-connected for ink, 4 for
  // paper); returns how many. A pixel whose left neighbour has its colour
  // belongs to the component found there, which is large (a small one has
  // changed colour already), so only the pixels where a row enters the colour
  // start a search: found a byte at a time.
  int64_t Run(bool ink) {
    // Each pass has marks of its own, so nothing needs clearing between them.
    queued_ = ink ? 1 : 3;
    large_ = queued_ + 1;
    int64_t removed = 0;
    const int bytes = (width_ + 7) / 8;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = image_.Row(y);
      unsigned before = 0;  // whether the pixel left of the byte has the colour
      for (int i = 0; i < bytes; ++i) {
        unsigned mine = ink ? uint8_t(~row[i]) : row[i];
        if (i == bytes - 1 && width_ % 8) mine &= 0xFFu << (8 - width_ % 8) & 0xFF;
        const unsigned starts = mine & ~((mine >> 1) | (before << 7)) & 0xFF;
        before = mine & 1;
        if (!starts) continue;
        for (int bit = 0; bit < 8; ++bit) {
          if (!(starts & (0x80u >> bit))) continue;
          const int x = i * 8 + bit;
          const uint8_t st = state_[Index(x, y)];
          if (st == queued_ || st == large_) continue;
          if (Small(x, y, ink)) {
            for (int k : component_) Set(k % width_, k / width_, !ink);
            ++removed;
          }
        }
        // The search may have changed this byte's later pixels.
        mine = ink ? uint8_t(~row[i]) : row[i];
        if (i == bytes - 1 && width_ % 8) mine &= 0xFFu << (8 - width_ % 8) & 0xFF;
        before = mine & 1;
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
    state_[Index(x, y)] = queued_;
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
          if (s == large_) {
            large = true;
            break;
          }
          if (s == queued_) continue;
          s = queued_;
          component_.push_back(int(Index(nx, ny)));
          if (int(component_.size()) > max_) {
            large = true;
            break;
          }
        }
      }
    }
    if (large) {
      for (int i : component_) state_[size_t(i)] = large_;
    }
    return !large;
  }

  RasterImage& image_;
  int width_, height_, max_;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // Search marks; values of the other pass count as unseen.
  std::unique_ptr<uint8_t[], Free> state_;
  uint8_t queued_ = 1, large_ = 2;
  std::vector<int> component_;
};

}  // namespace

SpeckCounts RemoveSpecks(RasterImage& image, int maxPixels) {
  SpeckCounts counts;
  if (maxPixels <= 0 || !image.HasImage() || image.Width() <= 0 || image.Height() <= 0)
    return counts;
  SpeckSearch search(image, maxPixels);
  if (!search.ok()) return counts;  // no memory for the marks: the image stays as it is
  counts.specks = search.Run(true);
  counts.holes = search.Run(false);
  return counts;
}

}  // namespace pixtra::raster
