#include "raster/pass_history.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "raster/row_pass.h"

namespace pixtra::raster {

namespace {

// The conditions Z1 and Z2 share: 3 to 6 black neighbours and exactly one
// white-to-black step around N, NE, E, SE, S, SW, W, NW. With at most one
// step the black neighbours form one unbroken arc of the ring and the white
// ones the rest, so "at least 3 black" is three black in a row and "at most 6"
// is two white in a row; three black and two white also rule out no step.
inline uint64_t ZhangSuenCandidates(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t e,
                                    uint64_t sw, uint64_t s, uint64_t se) {
  // Each of the eight runs of three, two at a time around a black pair.
  const uint64_t threeBlack =
      (ne & e & (n | se)) | (se & s & (e | sw)) | (sw & w & (s | nw)) | (nw & n & (w | ne));
  // No two white in a row: every pair around a corner has a black pixel.
  const uint64_t noTwoWhite = (ne | (n & e)) & (se | (e & s)) & (sw | (s & w)) & (nw | (w & n));
  // The ring runs through four stretches edge, corner, edge (N NE E, E SE S, S SW W,
  // W NW N); each holds at most one white-to-black step, stepping up at the corner when
  // it is black and else after it. Two or more steps: two of the four stretches.
  const auto stepIn = [](uint64_t from, uint64_t corner, uint64_t to) {
    return ((~from ^ to) & corner) ^ to;
  };
  const uint64_t a = stepIn(n, ne, e), b = stepIn(e, se, s), c = stepIn(s, sw, w),
                 d = stepIn(w, nw, n);
  const uint64_t twice = (a & b) | (c & d) | ((a | b) & (c | d));
  return threeBlack & ~noTwoWhite & ~twice;
}

inline uint64_t ThinZ1(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t p, uint64_t e,
                       uint64_t sw, uint64_t s, uint64_t se) {
  return p & ZhangSuenCandidates(nw, n, ne, w, e, sw, s, se) & ~(e & s & (n | w));
}

inline uint64_t ThinZ2(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t p, uint64_t e,
                       uint64_t sw, uint64_t s, uint64_t se) {
  return p & ZhangSuenCandidates(nw, n, ne, w, e, sw, s, se) & ~(n & w & (e | s));
}

constexpr std::size_t kWordBytes = 8;
static_assert(std::endian::native == std::endian::little);

// The word at byte k of a row and the pixels just left and right of it,
// black as 1 bits, the leftmost pixel in the top bit; a missing row
// (nullptr) and bytes beyond the row are white.
inline void LoadWord(const uint8_t* row, std::size_t k, std::size_t rowBytes, uint64_t& west,
                     uint64_t& here, uint64_t& east) {
  if (row == nullptr) {
    west = here = east = 0;
    return;
  }
  uint64_t white;
  uint64_t leftPixel = 0, rightPixel = 0;
  if (k > 0 && k + kWordBytes < rowBytes) {
    std::memcpy(&white, row + k, kWordBytes);
    white = __builtin_bswap64(white);
    leftPixel = ~row[k - 1] & 1u;
    rightPixel = (~row[k + kWordBytes] >> 7) & 1u;
  } else {
    white = 0;
    for (std::size_t j = 0; j < kWordBytes; ++j) {
      white = (white << 8) | (k + j < rowBytes ? row[k + j] : 0xFFu);
    }
    if (k > 0) leftPixel = ~row[k - 1] & 1u;
    if (k + kWordBytes < rowBytes) rightPixel = (~row[k + kWordBytes] >> 7) & 1u;
  }
  here = ~white;
  west = (here >> 1) | (leftPixel << 63);
  east = (here << 1) | rightPixel;
}

// The same for a word with bytes on both sides of it.
inline void LoadInnerWord(const uint8_t* row, std::size_t k, uint64_t& west, uint64_t& here,
                          uint64_t& east) {
  uint64_t white;
  std::memcpy(&white, row + k, kWordBytes);
  here = ~__builtin_bswap64(white);
  west = (here >> 1) | (uint64_t{~row[k - 1] & 1u} << 63);
  east = (here << 1) | ((~row[k + kWordBytes] >> 7) & 1u);
}

// Turns the `deleted` pixels of the word at byte k white.
inline void WhitenWord(uint8_t* row, std::size_t k, std::size_t rowBytes, uint64_t deleted) {
  if (k + kWordBytes <= rowBytes) {
    uint64_t v;
    std::memcpy(&v, row + k, kWordBytes);
    v |= __builtin_bswap64(deleted);
    std::memcpy(row + k, &v, kWordBytes);
    return;
  }
  for (std::size_t j = 0; k + j < rowBytes; ++j) {
    row[k + j] |= static_cast<uint8_t>(deleted >> (8 * (kWordBytes - 1 - j)));
  }
}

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
  stride_ = (words_ + 63) / 64;
  usable_ = false;
  completePasses_ = 0;
  if (words_ == 0 || height_ == 0 || height_ > SIZE_MAX / stride_) return false;
  try {
    rowFlags_.assign(ByteMaskWords(rowBytes), 0);
    for (Touched& t : touched_) {
      t.words.assign(height_ * stride_, 0);
      t.rows.assign((height_ + 63) / 64, 0);
    }
    marks_.assign(stride_, 0);
    for (auto& held : held_) {
      held.clear();
      held.reserve(words_);  // a row never holds more, so adding cannot fail
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  usable_ = true;
  return true;
}

void PassHistory::Clear(Touched& touched) {
  for (std::size_t r = 0; r < touched.rows.size(); ++r) {
    for (uint64_t pending = touched.rows[r]; pending != 0; pending &= pending - 1) {
      const std::size_t y = r * 64 + static_cast<std::size_t>(std::countr_zero(pending));
      std::fill_n(touched.words.begin() + static_cast<std::ptrdiff_t>(y * stride_), stride_, 0);
    }
    touched.rows[r] = 0;
  }
}

void PassHistory::BeginPass(const PassTable* table) {
  sparse_ = usable_ && completePasses_ >= 2 && tables_[1] == table && table->wordRule != nullptr;
  tables_[1] = tables_[0];
  tables_[0] = table;
  if (usable_) Clear(touched_[0]);
}

void PassHistory::Record(std::size_t row, std::size_t word, uint64_t changed) {
  uint64_t* const words = touched_[0].words.data() + row * stride_;
  const auto touch = [words](std::size_t i) { words[i / 64] |= uint64_t{1} << (i % 64); };
  touch(word);
  if ((changed >> 63) && word > 0) touch(word - 1);
  if ((changed & 1u) && word + 1 < words_) touch(word + 1);
  touched_[0].rows[row / 64] |= uint64_t{1} << (row % 64);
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
        if (pending != 0) Record(y, word, pending);
        word = k / kWordBytes;
        pending = 0;
      }
      pending |= uint64_t{0xFF} << (8 * (kWordBytes - 1 - k % kWordBytes));
    }
  }
  if (pending != 0) Record(y, word, pending);
}

// Decides, row by row, the words in or beside a change of the last two passes
// (a word, the words beside it in its row, and the same in the rows above and
// below it). A row's results are written once the next row is decided, so
// every word is decided on the image as the pass found it.
template <typename Rule>
bool PassHistory::DecideMarked(uint8_t* bits, Rule rule) {
  // Locals: stores into the image could otherwise alias the members.
  const std::size_t height = height_, rowBytes = rowBytes_, stride = stride_;
  const uint64_t* const one = touched_[1].words.data();
  const uint64_t* const two = touched_[2].words.data();
  uint64_t* const zero = touched_[0].words.data();
  uint64_t* const zeroRows = touched_[0].rows.data();
  const std::size_t words = words_;
  uint64_t* const marks = marks_.data();
  std::vector<std::pair<std::size_t, uint64_t>>* held = held_;
  held[0].clear();
  std::size_t heldRow = 0;
  bool changed = false;
  const auto writeHeld = [&] {
    uint8_t* const row = bits + heldRow * rowBytes;
    for (const auto& [word, deleted] : held[0])
      WhitenWord(row, word * kWordBytes, rowBytes, deleted);
    held[0].clear();
  };

  const std::vector<uint64_t>& rowsOne = touched_[1].rows;
  const std::vector<uint64_t>& rowsTwo = touched_[2].rows;
  const std::size_t rowWords = rowsOne.size();
  const auto touchedRows = [&](std::size_t r) {
    return r < rowWords ? rowsOne[r] | rowsTwo[r] : 0;
  };
  for (std::size_t r = 0; r < rowWords; ++r) {
    const uint64_t t = touchedRows(r);
    // The touched rows and the rows above and below them.
    uint64_t candidates =
        t | (t << 1) | (t >> 1) | (r + 1 < rowWords ? touchedRows(r + 1) << 63 : 0);
    if (r > 0) candidates |= touchedRows(r - 1) >> 63;
    for (; candidates != 0; candidates &= candidates - 1) {
      const std::size_t y = r * 64 + static_cast<std::size_t>(std::countr_zero(candidates));
      if (y >= height) break;
      const std::size_t from = y > 0 ? y - 1 : 0, to = y + 1 < height ? y + 1 : y;
      for (std::size_t s = 0; s < stride; ++s) {
        uint64_t m = 0;
        for (std::size_t row = from; row <= to; ++row)
          m |= one[row * stride + s] | two[row * stride + s];
        marks[s] = m;
      }
      uint8_t* const here = bits + y * rowBytes;
      const uint8_t* const above = y > 0 ? here - rowBytes : nullptr;
      const uint8_t* const below = y + 1 < height ? here + rowBytes : nullptr;
      uint64_t* const touchedRow = zero + y * stride;
      const auto touch = [touchedRow](std::size_t i) {
        touchedRow[i / 64] |= uint64_t{1} << (i % 64);
      };
      std::vector<std::pair<std::size_t, uint64_t>>& decided = held[1];
      for (std::size_t s = 0; s < stride; ++s) {
        for (uint64_t m = marks[s]; m != 0; m &= m - 1) {
          const std::size_t word = s * 64 + static_cast<std::size_t>(std::countr_zero(m));
          const std::size_t k = word * kWordBytes;
          uint64_t nw, north, ne, w, p, e, sw, south, se;
          if (above && below && k > 0 && k + kWordBytes < rowBytes) {
            LoadInnerWord(here, k, w, p, e);
            if (p == 0) continue;  // no ink left to take away
            LoadInnerWord(above, k, nw, north, ne);
            LoadInnerWord(below, k, sw, south, se);
          } else {
            LoadWord(here, k, rowBytes, w, p, e);
            if (p == 0) continue;
            LoadWord(above, k, rowBytes, nw, north, ne);
            LoadWord(below, k, rowBytes, sw, south, se);
          }
          const uint64_t deleted = rule(nw, north, ne, w, p, e, sw, south, se);
          if (deleted == 0) continue;
          decided.emplace_back(word, deleted);
          touch(word);
          if ((deleted >> 63) && word > 0) touch(word - 1);
          if ((deleted & 1u) && word + 1 < words) touch(word + 1);
        }
      }
      if (!decided.empty()) zeroRows[y / 64] |= uint64_t{1} << (y % 64);
      writeHeld();  // rows below y never read the held row
      std::swap(held[0], held[1]);
      heldRow = y;
      changed = changed || !held[0].empty();
    }
  }
  writeHeld();
  return changed;
}

int PassHistory::RunSparse(uint8_t* bits, std::size_t bytesPerRow, const PassTable& table,
                           const std::function<bool()>& keepGoing) {
  if (!usable_ || !table.wordRule || bytesPerRow != rowBytes_) return -2;
  if (!keepGoing()) return -1;
  bool changed;
  // The two thinning rules inlined into the loop; any other through its pointer.
  if (table.wordRule == &ThinZ1) {
    changed = DecideMarked(bits, [](auto... window) { return ThinZ1(window...); });
  } else if (table.wordRule == &ThinZ2) {
    changed = DecideMarked(bits, [](auto... window) { return ThinZ2(window...); });
  } else {
    changed = DecideMarked(bits, table.wordRule);
  }
  return changed ? 1 : 0;
}

void PassHistory::EndPass(bool complete) {
  if (!complete || !usable_) {
    completePasses_ = 0;
    return;
  }
  ++completePasses_;
  std::swap(touched_[2], touched_[1]);
  std::swap(touched_[1], touched_[0]);
}

}  // namespace pixtra::raster
