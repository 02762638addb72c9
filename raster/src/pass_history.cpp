#include "raster/pass_history.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "raster/row_pass.h"

namespace pixtra::raster {

namespace {

// Bit-sliced count of up to 15 one-bit inputs per pixel: count = c3 c2 c1 c0.
struct Counter {
  uint64_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  void Add(uint64_t x) {
    const uint64_t t0 = c0 & x;
    c0 ^= x;
    const uint64_t t1 = c1 & t0;
    c1 ^= t0;
    const uint64_t t2 = c2 & t1;
    c2 ^= t1;
    c3 |= t2;
  }
};

// The conditions Z1 and Z2 share: 3 to 6 black neighbours and exactly one
// white-to-black step around N, NE, E, SE, S, SW, W, NW.
uint64_t ZhangSuenCandidates(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t e,
                             uint64_t sw, uint64_t s, uint64_t se) {
  const uint64_t ring[9] = {n, ne, e, se, s, sw, w, nw, n};
  Counter black;
  uint64_t once = 0, twice = 0;
  for (int i = 0; i < 8; ++i) {
    black.Add(ring[i]);
    const uint64_t step = ~ring[i] & ring[i + 1];
    twice |= once & step;
    once |= step;
  }
  // 3 = 0011, 4 = 0100, 5 = 0101, 6 = 0110
  const uint64_t threeToSix =
      ~black.c3 & ((black.c2 & ~(black.c1 & black.c0)) | (~black.c2 & black.c1 & black.c0));
  return threeToSix & once & ~twice;
}

uint64_t ThinZ1(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t p, uint64_t e,
                uint64_t sw, uint64_t s, uint64_t se) {
  return p & ZhangSuenCandidates(nw, n, ne, w, e, sw, s, se) & ~(n & e & s) & ~(e & s & w);
}

uint64_t ThinZ2(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t p, uint64_t e,
                uint64_t sw, uint64_t s, uint64_t se) {
  return p & ZhangSuenCandidates(nw, n, ne, w, e, sw, s, se) & ~(n & e & w) & ~(n & s & w);
}

constexpr std::size_t kWordBytes = 8;
constexpr uint32_t kLeftChanged = 2, kRightChanged = 1;
static_assert(std::endian::native == std::endian::little);

// n / d for 32-bit n by one multiplication with ceil(2^64 / d), exact for
// every 32-bit n and d > 1 (Lemire, Kaser and Kurz, "Faster remainder by
// direct computation", 2019); d = 1 would need 2^64.
struct Divider {
  explicit Divider(uint32_t d) : one(d == 1), magic(d > 1 ? ~uint64_t{0} / d + 1 : 0) {}
  uint32_t Quotient(uint32_t n) const {
    if (one) return n;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(magic) * n) >> 64);
  }
  bool one;
  uint64_t magic;
};

// Three neighbouring pixel rows of one word, black as 1 bits; rows outside
// the image and bytes beyond the row are white.
struct WordWindow {
  const uint8_t* bits;
  std::size_t bytesPerRow, height;

  // The word and the pixels just left and right of it, of row y.
  void Row(std::size_t y, std::size_t word, uint64_t& west, uint64_t& here, uint64_t& east) const {
    if (y >= height) {
      west = here = east = 0;
      return;
    }
    const uint8_t* const row = bits + y * bytesPerRow;
    const std::size_t k = word * kWordBytes;
    uint64_t white;
    if (k + kWordBytes <= bytesPerRow) {
      std::memcpy(&white, row + k, kWordBytes);
      white = __builtin_bswap64(white);  // leftmost pixel into the top bit
    } else {
      white = 0;
      for (std::size_t j = 0; j < kWordBytes; ++j) {
        white = (white << 8) | (k + j < bytesPerRow ? row[k + j] : 0xFFu);
      }
    }
    const uint64_t leftPixel = k > 0 ? ~row[k - 1] & 1u : 0;
    const uint64_t rightPixel = k + kWordBytes < bytesPerRow ? (~row[k + kWordBytes] >> 7) & 1u : 0;
    here = ~white;
    west = (here >> 1) | (leftPixel << 63);
    east = (here << 1) | rightPixel;
  }
};

}  // namespace

WordRule ThinningWordRule(ThinningStep step) {
  switch (step) {
    case ThinningStep::kZ1:
      return ThinZ1;
    case ThinningStep::kZ2:
      return ThinZ2;
    default:
      return nullptr;
  }
}

bool PassHistory::Allocate(std::size_t height, std::size_t rowBytes) {
  height_ = height;
  rowBytes_ = rowBytes;
  words_ = (rowBytes + kWordBytes - 1) / kWordBytes;
  usable_ = false;
  completePasses_ = 0;
  const std::size_t total = height_ * words_;
  // Change records keep the word index in 30 bits.
  if (words_ == 0 || height_ == 0 || total >= (std::size_t{1} << 30)) return false;
  try {
    rowFlags_.assign(ByteMaskWords(rowBytes), 0);
    marks_.assign((total + 63) / 64, 0);
    rows_.assign((height_ + 63) / 64, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  usable_ = true;
  return true;
}

void PassHistory::BeginPass(const PassTable* table) {
  sparse_ = usable_ && completePasses_ >= 2 && tables_[1] == table && table->wordRule != nullptr;
  tables_[1] = tables_[0];
  tables_[0] = table;
  changes_[0].clear();
}

bool PassHistory::Record(std::size_t row, std::size_t word, uint64_t changed) {
  const auto index = static_cast<uint32_t>(row * words_ + word);
  const uint32_t edges = (changed >> 63 ? kLeftChanged : 0) | (changed & 1u ? kRightChanged : 0);
  try {
    changes_[0].push_back(index << 2 | edges);
  } catch (const std::bad_alloc&) {
    usable_ = false;
    return false;
  }
  return true;
}

void PassHistory::RecordRow(std::size_t y) {
  if (!usable_) return;
  std::size_t word = SIZE_MAX;
  uint64_t pending = 0;  // the pixels of `word` that may have changed
  for (std::size_t m = 0; m < rowFlags_.size(); ++m) {
    for (uint64_t bits = rowFlags_[m]; bits != 0; bits &= bits - 1) {
      const std::size_t k = m * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      if (k >= rowBytes_) break;
      if (k / kWordBytes != word) {
        if (pending != 0 && !Record(y, word, pending)) return;
        word = k / kWordBytes;
        pending = 0;
      }
      pending |= uint64_t{0xFF} << (8 * (kWordBytes - 1 - k % kWordBytes));
    }
  }
  if (pending != 0) Record(y, word, pending);
}

int PassHistory::RunSparse(uint8_t* bits, std::size_t bytesPerRow, const PassTable& table,
                           const std::function<bool()>& keepGoing) {
  if (!usable_ || !table.wordRule || bytesPerRow != rowBytes_) return -2;
  if (!keepGoing()) return -1;
  try {
    results_.clear();
    results_.reserve(changes_[1].size() + changes_[2].size());
  } catch (const std::bad_alloc&) {
    usable_ = false;
    return -2;
  }
  // The words in or beside a change of the last two passes, one bit each, and the rows
  // that hold any; on a row's first or last word a change reaches the next word only
  // through its edge pixel.
  const Divider by(static_cast<uint32_t>(words_));
  // Locals: stores into the bit sets could otherwise alias the members.
  const std::size_t words = words_, height = height_;
  uint64_t* const marks = marks_.data();
  uint64_t* const rows = rows_.data();
  const auto mark = [marks](std::size_t index) {
    marks[index / 64] |= uint64_t{1} << (index % 64);
  };
  for (int back = 1; back <= 2; ++back) {
    for (const Change change : changes_[back]) {
      const std::size_t index = change >> 2;
      const std::size_t y = by.Quotient(uint32_t(index)), column = index - y * words;
      const bool left = (change & kLeftChanged) && column > 0;
      const bool right = (change & kRightChanged) && column + 1 < words;
      for (std::size_t row = y > 0 ? y - 1 : 0; row <= y + 1 && row < height; ++row) {
        const std::size_t at = row * words + column;
        mark(at);
        if (left) mark(at - 1);
        if (right) mark(at + 1);
        rows[row / 64] |= uint64_t{1} << (row % 64);
      }
    }
  }

  // Row by row, left to right, every marked word is decided on the image as the pass
  // found it and its marks cleared; the results are written when all are decided.
  const WordWindow window{bits, bytesPerRow, height_};
  const WordRule rule = table.wordRule;
  bool complete = true;
  for (std::size_t r = 0, rowWords = rows_.size(); r < rowWords; ++r) {
    for (uint64_t pending = rows[r]; pending != 0; pending &= pending - 1) {
      const std::size_t y = r * 64 + static_cast<std::size_t>(std::countr_zero(pending));
      const std::size_t first = y * words, end = first + words;
      for (std::size_t k = first / 64; k * 64 < end; ++k) {
        uint64_t m = marks[k];
        if (k * 64 < first) m &= ~uint64_t{0} << (first - k * 64);
        if ((k + 1) * 64 > end) m &= ~(~uint64_t{0} << (end - k * 64));
        marks[k] &= ~m;
        for (; m != 0; m &= m - 1) {
          const std::size_t word = k * 64 + static_cast<std::size_t>(std::countr_zero(m)) - first;
          uint64_t nw, north, ne, w, p, e, sw, south, se;
          window.Row(y, word, w, p, e);
          if (p == 0) continue;                    // no ink left to take away
          window.Row(y - 1, word, nw, north, ne);  // y - 1 wraps past the image for y = 0
          window.Row(y + 1, word, sw, south, se);
          const uint64_t deleted = rule(nw, north, ne, w, p, e, sw, south, se);
          if (deleted == 0) continue;
          try {
            results_.emplace_back(static_cast<uint32_t>(first + word), deleted);
          } catch (const std::bad_alloc&) {
            complete = false;
          }
        }
      }
    }
    rows[r] = 0;
  }
  if (!complete) {
    usable_ = false;
    return -2;  // nothing written yet: the whole pass runs instead
  }

  try {
    changes_[0].reserve(results_.size());
  } catch (const std::bad_alloc&) {
    usable_ = false;
  }
  for (const auto& [index, deleted] : results_) {
    const std::size_t y = by.Quotient(index), word = index - y * words_;
    uint8_t* const row = bits + y * bytesPerRow + word * kWordBytes;
    for (std::size_t j = 0; j < kWordBytes && word * kWordBytes + j < bytesPerRow; ++j) {
      row[j] |= static_cast<uint8_t>(deleted >> (8 * (kWordBytes - 1 - j)));
    }
    if (usable_) Record(y, word, deleted);
  }
  return results_.empty() ? 0 : 1;
}

void PassHistory::EndPass(bool complete) {
  if (!complete || !usable_) {
    completePasses_ = 0;
    return;
  }
  ++completePasses_;
  std::swap(changes_[2], changes_[1]);
  std::swap(changes_[1], changes_[0]);
  changes_[0].clear();
}

}  // namespace pixtra::raster
