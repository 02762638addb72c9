#include "raster/dirt_filter.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace pixtra::raster {

namespace {

constexpr uint64_t kLeftmost = uint64_t{1} << 63;
// Up to this size a search looks up what it reached in its own short list;
// larger ones mark the pixels, so that no pixel is searched more than once.
constexpr int kMarksFrom = 9;

class DirtSearch {
 public:
  DirtSearch(RasterImage& image, int maxPixels)
      : image_(image),
        width_(image.Width()),
        height_(image.Height()),
        max_(maxPixels),
        words_((width_ + 63) / 64),
        // Two bits a pixel, touched only where a search runs: the pages of
        // the rest are never faulted in.
        state_(maxPixels >= kMarksFrom ? static_cast<uint8_t*>(std::calloc(
                                             (size_t(width_) * size_t(height_) + 3) / 4, 1))
                                       : nullptr),
        // One word of padding each side, so that the neighbours of the first
        // and last word can be read without a test.
        row_(size_t(words_) + 2),
        above_(size_t(words_) + 2) {}

  bool ok() const { return state_ != nullptr || max_ < kMarksFrom; }

  // Removes the small components of colour `ink` (8-connected for ink, 4 for
  // paper); returns how many. Scanning row by row, everything of the colour
  // before the current pixel that is still of it belongs to a large
  // component: a small one has changed colour already. So a search starts
  // only where a row enters the colour with nothing of it above (the three
  // pixels above for ink, the one above for paper), and ends as large as soon
  // as it meets the colour earlier in the scan. Rows are read as 64-pixel
  // words, the leftmost pixel in the top bit.
  int64_t Run(bool ink) {
    int64_t removed = 0;
    // Above the first row: nothing for ink; paper there touches the edge.
    std::fill(above_.begin() + 1, above_.end() - 1, ink ? 0 : ~uint64_t{0});
    for (int y = 0; y < height_; ++y) {
      LoadRow(y, ink, row_.data() + 1);
      bool changed = false;
      for (int w = 0; w < words_; ++w) {
        const uint64_t mine = row_[size_t(w) + 1];
        if (!mine) continue;
        uint64_t starts = mine & ~((mine >> 1) | (row_[size_t(w)] << 63));
        uint64_t up = above_[size_t(w) + 1];
        if (ink)
          up |= (up >> 1) | (above_[size_t(w)] << 63) | (up << 1) | (above_[size_t(w) + 2] >> 63);
        starts &= ~up;
        while (starts) {
          const int bit = std::countl_zero(starts);
          starts &= ~(kLeftmost >> bit);
          const int x = w * 64 + bit;
          if (state_ && Mark(Index(x, y)) != kUnseen) continue;
          if (!Small(x, y, ink)) continue;
          for (const Pixel& p : component_) {
            Set(p.x, p.y, !ink);
            if (state_) SetMark(Index(p.x, p.y), kUnseen);
          }
          ++removed;
          changed = true;
          // The component may have run through later pixels of this row:
          // their starts went with it (a component never leaves a start
          // behind, its row neighbours of the colour belong to it).
          LoadRow(y, ink, row_.data() + 1);
          starts &= row_[size_t(w) + 1];
        }
      }
      if (changed) {
        LoadRow(y, ink, above_.data() + 1);
      } else {
        std::swap(row_, above_);
      }
    }
    return removed;
  }

 private:
  struct Pixel {
    int x, y;
  };

  // Row y as words of colour bits (1 where the pixel has colour `ink`);
  // the bits right of the image are 0.
  void LoadRow(int y, bool ink, uint64_t* out) const {
    const uint8_t* row = image_.Row(y);
    const int bytes = (width_ + 7) / 8, whole = bytes / 8;
    const uint64_t flip = ink ? ~uint64_t{0} : 0;  // paper is a set bit in the image
    for (int w = 0; w < whole; ++w) {
      uint64_t word;
      std::memcpy(&word, row + 8 * w, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      out[w] = word ^ flip;
    }
    if (whole < words_) {
      uint64_t word = 0;
      for (int k = 0; 8 * whole + k < bytes; ++k)
        word |= uint64_t(row[8 * whole + k]) << (56 - 8 * k);
      out[whole] = word ^ flip;
    }
    if (width_ % 64) out[words_ - 1] &= ~uint64_t{0} << (64 - width_ % 64);
  }

  size_t Index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
  unsigned Mark(size_t i) const { return (state_[i >> 2] >> ((i & 3) * 2)) & 3u; }
  void SetMark(size_t i, unsigned m) {
    uint8_t& b = state_[i >> 2];
    const unsigned shift = (i & 3) * 2;
    b = uint8_t((b & ~(3u << shift)) | (m << shift));
  }
  // Marks last for one pass: a search that ends small leaves its pixels
  // unseen again (they have changed colour), so the next pass starts clean.
  static constexpr unsigned kUnseen = 0, kQueued = 1, kLarge = 2;
  bool Black(int x, int y) const { return image_.IsBlack(x, y); }
  void Set(int x, int y, bool black) {
    uint8_t& b = image_.Row(y)[x >> 3];
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    b = black ? uint8_t(b & ~bit) : uint8_t(b | bit);
  }

  // Whether (x, y) is on the search's list already (small limits, no marks).
  bool Reached(int x, int y) const {
    for (const Pixel& p : component_)
      if (p.x == x && p.y == y) return true;
    return false;
  }

  // Gathers the component from (x0, y0) into component_ while it stays
  // small. A component that grows past the limit, meets the colour earlier
  // in the scan or a component known to be large, or (paper) touches the
  // edge is large: with marks, everything it reached is marked so, and later
  // searches stop as soon as they meet it.
  bool Small(int x0, int y0, bool ink) {
    component_.clear();
    component_.push_back({x0, y0});
    if (state_) SetMark(Index(x0, y0), kQueued);
    bool large = false;
    for (size_t next = 0; next < component_.size() && !large; ++next) {
      const Pixel c = component_[next];
      for (int dy = -1; dy <= 1 && !large; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!ink && dx != 0 && dy != 0)) continue;
          const int nx = c.x + dx, ny = c.y + dy;
          if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) {
            if (!ink) {
              large = true;
              break;
            }
            continue;
          }
          if (Black(nx, ny) != ink) continue;
          if (ny < y0 || (ny == y0 && nx < x0)) {
            large = true;
            break;
          }
          if (state_) {
            const size_t ni = Index(nx, ny);
            const unsigned s = Mark(ni);
            if (s == kLarge) {
              large = true;
              break;
            }
            if (s == kQueued) continue;
            SetMark(ni, kQueued);
          } else if (Reached(nx, ny)) {
            continue;
          }
          component_.push_back({nx, ny});
          if (int(component_.size()) > max_) {
            large = true;
            break;
          }
        }
      }
    }
    if (large && state_) {
      for (const Pixel& p : component_) SetMark(Index(p.x, p.y), kLarge);
    }
    return !large;
  }

  RasterImage& image_;
  int width_, height_, max_, words_;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> state_;  // search marks, two bits a pixel; none for small limits
  std::vector<uint64_t> row_, above_;       // colour bits of this row and the one above
  std::vector<Pixel> component_;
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
