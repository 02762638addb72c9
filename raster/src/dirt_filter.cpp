#include "raster/dirt_filter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace pixtra::raster {

namespace {

class DirtSearch {
 public:
  DirtSearch(RasterImage& image, int maxPixels)
      : image_(image),
        width_(image.Width()),
        height_(image.Height()),
        max_(maxPixels),
        // Two bits a pixel: a quarter of the memory to touch (and to fault in).
        state_(static_cast<uint8_t*>(std::calloc((size_t(width_) * size_t(height_) + 3) / 4, 1))) {}

  bool ok() const { return state_ != nullptr; }

  // Removes the small components of colour `ink` (8-connected for ink, 4 for
  // paper); returns how many. A pixel whose left neighbour has its colour
  // belongs to the component found there, which is large (a small one has
  // changed colour already), so only the pixels where a row enters the colour
  // start a search: found a byte at a time.
  int64_t Run(bool ink) {
    if (!ink) std::memset(state_.get(), 0, (size_t(width_) * size_t(height_) + 3) / 4);
    int64_t removed = 0;
    const int bytes = (width_ + 7) / 8;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = image_.Row(y);
      unsigned before = 0;  // whether the pixel left of the byte has the colour
      // Whole bytes before the last that hold no start, eight at a time:
      // paper seen from paper, or (looking for ink) paper at all.
      const int whole = width_ / 8;
      for (int i = 0; i < bytes; ++i) {
        if ((ink || before) && i + 8 <= whole) {
          uint64_t word;
          std::memcpy(&word, row + i, 8);
          if (word == ~uint64_t{0}) {
            i += 7;
            before = ink ? 0 : 1;
            continue;
          }
        }
        unsigned mine = ink ? uint8_t(~row[i]) : row[i];
        if (i == bytes - 1 && width_ % 8) mine &= 0xFFu << (8 - width_ % 8) & 0xFF;
        const unsigned starts = mine & ~((mine >> 1) | (before << 7)) & 0xFF;
        before = mine & 1;
        if (!starts) continue;
        for (int bit = 0; bit < 8; ++bit) {
          if (!(starts & (0x80u >> bit))) continue;
          const int x = i * 8 + bit;
          if (Mark(Index(x, y)) != kUnseen) continue;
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
  unsigned Mark(size_t i) const { return (state_[i >> 2] >> ((i & 3) * 2)) & 3u; }
  void SetMark(size_t i, unsigned m) {
    uint8_t& b = state_[i >> 2];
    const unsigned shift = (i & 3) * 2;
    b = uint8_t((b & ~(3u << shift)) | (m << shift));
  }
  static constexpr unsigned kUnseen = 0, kQueued = 1, kLarge = 2;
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
    SetMark(Index(x, y), kQueued);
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
          const size_t ni = Index(nx, ny);
          const unsigned s = Mark(ni);
          if (s == kLarge) {
            large = true;
            break;
          }
          if (s == kQueued) continue;
          SetMark(ni, kQueued);
          component_.push_back(int(Index(nx, ny)));
          if (int(component_.size()) > max_) {
            large = true;
            break;
          }
        }
      }
    }
    if (large) {
      for (int i : component_) SetMark(size_t(i), kLarge);
    }
    return !large;
  }

  RasterImage& image_;
  int width_, height_, max_;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> state_;  // search marks, two bits a pixel
  std::vector<int> component_;
};

}  // namespace

DirtCounts RemoveDirt(RasterImage& image, int maxPixels) {
  DirtCounts counts;
  if (maxPixels <= 0 || !image.HasImage() || image.Width() <= 0 || image.Height() <= 0)
    return counts;
  DirtSearch search(image, maxPixels);
  if (!search.ok()) return counts;  // no memory for the marks: the image stays as it is
  counts.islands = search.Run(true);
  counts.holes = search.Run(false);
  return counts;
}

}  // namespace pixtra::raster
