#include "raster/pass_history.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace pixtra::raster {

namespace {

// Two words in one vector register, for the rules on two tiles at once.
using TwoWords = uint64_t __attribute__((vector_size(16)));

// The rules are written for one word of 64 pixels (W = uint64_t) and for
// two such words side by side (W = TwoWords), two tiles at a time.

// Of four one-bit terms per pixel: at least two set.
template <typename W>
inline W TwoOrMore(W a, W b, W c, W d) {
  return (a & b) | (c & d) | ((a | b) & (c | d));
}

// The conditions Z1 and Z2 share: 3 to 6 black neighbours and exactly one
// white-to-black step around N, NE, E, SE, S, SW, W, NW. With at most one
// step the black neighbours form one unbroken arc of the ring and the white
// ones the rest, so "at least 3 black" is three black in a row and "at most 6"
// is two white in a row; three black and two white also rule out no step.
template <typename W>
inline W ZhangSuenCandidates(W nw, W n, W ne, W w, W e, W sw, W s, W se) {
  // Each of the eight runs of three, two at a time around a black pair.
  const W threeBlack =
      (ne & e & (n | se)) | (se & s & (e | sw)) | (sw & w & (s | nw)) | (nw & n & (w | ne));
  // No two white in a row: every pair around a corner has a black pixel.
  const W noTwoWhite = (ne | (n & e)) & (se | (e & s)) & (sw | (s & w)) & (nw | (w & n));
  // The ring runs through four stretches edge, corner, edge (N NE E, E SE S, S SW W,
  // W NW N); each holds at most one white-to-black step, stepping up at the corner when
  // it is black and else after it. Two or more steps: two of the four stretches.
  const auto stepIn = [](W from, W corner, W to) { return ((~from ^ to) & corner) ^ to; };
  const W a = stepIn(n, ne, e), b = stepIn(e, se, s), c = stepIn(s, sw, w), d = stepIn(w, nw, n);
  return threeBlack & ~noTwoWhite & ~TwoOrMore(a, b, c, d);
}

template <typename W>
inline W ThinZ1(W nw, W n, W ne, W w, W p, W e, W sw, W s, W se) {
  return p & ZhangSuenCandidates(nw, n, ne, w, e, sw, s, se) & ~(e & s & (n | w));
}

template <typename W>
inline W ThinZ2(W nw, W n, W ne, W w, W p, W e, W sw, W s, W se) {
  return p & ZhangSuenCandidates(nw, n, ne, w, e, sw, s, se) & ~(n & w & (e | s));
}

// The conditions G1 and G2 share: C(P) = 1, 2 <= min(N1(P), N2(P)) <= 3 and
// not T(P).
template <typename W>
inline W GuoHallCandidates(W nw, W n, W ne, W w, W e, W sw, W s, W se) {
  const W c1 = ~n & (ne | e), c2 = ~e & (se | s), c3 = ~s & (sw | w), c4 = ~w & (nw | n);
  const W exactlyOneC = (c1 | c2 | c3 | c4) & ~TwoOrMore(c1, c2, c3, c4);
  const W a1 = nw | n, a2 = ne | e, a3 = se | s, a4 = sw | w;  // the terms of N1
  const W b1 = n | ne, b2 = e | se, b3 = s | sw, b4 = w | nw;  // the terms of N2
  const W minInRange = TwoOrMore(a1, a2, a3, a4) & TwoOrMore(b1, b2, b3, b4) &
                       ~(a1 & a2 & a3 & a4 & b1 & b2 & b3 & b4);
  const W threeOfFour = ((n & e & (s | w)) | (s & w & (n | e))) & ~(n & e & s & w);
  const W stem = ~(ne | se | sw | nw) & threeOfFour;
  return exactlyOneC & minInRange & ~stem;
}

template <typename W>
inline W ThinG1(W nw, W n, W ne, W w, W p, W e, W sw, W s, W se) {
  return p & GuoHallCandidates(nw, n, ne, w, e, sw, s, se) & ((~n & ~ne & se) | ~e);
}

template <typename W>
inline W ThinG2(W nw, W n, W ne, W w, W p, W e, W sw, W s, W se) {
  return p & GuoHallCandidates(nw, n, ne, w, e, sw, s, se) & ((~s & ~sw & nw) | ~w);
}

// A tile holds 8 rows of one byte column, black as 1 bits: row r in byte
// 7 - r of the word (row 0 on top), the leftmost pixel in the top bit of its
// byte, so pixel (r, c) is bit 63 - 8 r - c.
constexpr uint64_t kLeftColumn = 0x8080808080808080u;
constexpr uint64_t kRightColumn = 0x0101010101010101u;
constexpr uint64_t kTopRow = 0xFF00000000000000u;
constexpr uint64_t kBottomRow = 0xFFu;
constexpr uint64_t kTopLeft = uint64_t{1} << 63, kTopRight = uint64_t{1} << 56;
constexpr uint64_t kBottomLeft = 0x80u, kBottomRight = 0x01u;

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Eight words of eight bytes, a square of bytes, transposed in place: byte j
// of word y becomes byte y of word j.
[[gnu::always_inline]] inline void TransposeBytes(uint64_t (&words)[8]) {
  const auto swap = [&](std::size_t a, std::size_t b, unsigned shift, uint64_t mask) {
    const uint64_t t = ((words[a] >> shift) ^ words[b]) & mask;
    words[b] ^= t;
    words[a] ^= t << shift;
  };
  constexpr uint64_t kHalves = 0x00000000FFFFFFFFu, kQuarters = 0x0000FFFF0000FFFFu,
                     kBytes = 0x00FF00FF00FF00FFu;
  swap(0, 4, 32, kHalves), swap(1, 5, 32, kHalves), swap(2, 6, 32, kHalves),
      swap(3, 7, 32, kHalves);
  swap(0, 2, 16, kQuarters), swap(1, 3, 16, kQuarters), swap(4, 6, 16, kQuarters);
  swap(5, 7, 16, kQuarters);
  swap(0, 1, 8, kBytes), swap(2, 3, 8, kBytes), swap(4, 5, 8, kBytes), swap(6, 7, 8, kBytes);
}

// Each pixel's neighbour to the west (east): the tile moved one column, its
// first (last) column taken from the tile beside it.
template <typename W>
inline W West(W tile, W left) {
  return ((tile >> 1) & ~kLeftColumn) | ((left << 7) & kLeftColumn);
}
template <typename W>
inline W East(W tile, W right) {
  return ((tile << 1) & ~kRightColumn) | ((right >> 7) & kRightColumn);
}
// Each pixel's neighbour to the north (south), likewise by rows.
template <typename W>
inline W North(W tile, W above) {
  return (tile >> 8) | (above << 56);
}
template <typename W>
inline W South(W tile, W below) {
  return (tile << 8) | (below >> 56);
}

}  // namespace

WordRule ThinningWordRule(ThinningStep step) {
  switch (step) {
    case ThinningStep::kZ1:
      return ThinZ1<uint64_t>;
    case ThinningStep::kZ2:
      return ThinZ2<uint64_t>;
    case ThinningStep::kG1:
      return ThinG1<uint64_t>;
    case ThinningStep::kG2:
      return ThinG2<uint64_t>;
    default:
      return nullptr;
  }
}

bool PassHistory::Allocate(std::size_t height, std::size_t rowBytes, std::size_t width) {
  height_ = height;
  rowBytes_ = rowBytes;
  tileRows_ = (height + 7) / 8;
  // Bit e + 1 stands for tile e (and row of tiles e), with room for an 8-byte
  // store from the byte of any bit on.
  stride_ = (rowBytes + 2 + 63) / 64 + 1;
  fullBytes_ = std::min(width / 8, rowBytes);
  tailInk_ = fullBytes_ < rowBytes ? static_cast<uint8_t>(0xFF00u >> (width % 8)) : 0;
  usable_ = false;
  tilesCurrent_ = false;
  whiteTails_ = 0;
  completePasses_ = 0;
  if (rowBytes == 0 || height == 0 || tileRows_ + 2 > SIZE_MAX / (rowBytes + 2) ||
      tileRows_ > SIZE_MAX / stride_) {
    return false;
  }
  try {
    tiles_.assign((tileRows_ + 2) * (rowBytes + 2), 0);
    for (Touched& t : touched_) {
      t.tiles.assign(tileRows_ * stride_, 0);
      t.rows.assign((tileRows_ + 2 + 63) / 64 + 1, 0);
    }
    dirtyRows_.assign((tileRows_ + 63) / 64, 0);
    for (auto& held : held_) held.assign(rowBytes, {});  // a row of tiles never holds more
    heldCount_ = 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
  usable_ = true;
  return true;
}

void PassHistory::Clear(Touched& touched) {
  for (std::size_t r = 0; r < touched.rows.size(); ++r) {
    for (uint64_t pending = touched.rows[r]; pending != 0; pending &= pending - 1) {
      const std::size_t row = r * 64 + static_cast<std::size_t>(std::countr_zero(pending)) - 1;
      std::fill_n(touched.tiles.begin() + static_cast<std::ptrdiff_t>(row * stride_), stride_, 0);
    }
    touched.rows[r] = 0;
  }
}

void PassHistory::BeginPass(ThinningStep step) {
  assert(usable_);  // only an allocated history runs passes
  sparse_ = completePasses_ >= 2 && steps_[1] == step;
  steps_[1] = steps_[0];
  steps_[0] = step;
  Clear(touched_[0]);
}

// Sets the bits of elements e - 1, e and e + 1 (bits e, e + 1, e + 2 of the
// set) that bits 0, 1 and 2 of `three` give, in one 8-byte store.
inline void SetThree(uint64_t* set, std::size_t e, uint64_t three) {
  uint8_t* const at = reinterpret_cast<uint8_t*>(set) + e / 8;
  uint64_t bits;
  std::memcpy(&bits, at, 8);
  bits |= three << (e % 8);
  std::memcpy(at, &bits, 8);
}

void PassHistory::RecordTiles(std::size_t tileRow, const std::pair<std::size_t, uint64_t>* changed,
                              std::size_t count) {
  // The tiles touched, with what is the same along the row worked out once.
  const std::size_t stride = stride_, last = rowBytes_ - 1;
  uint64_t* const row = touched_[0].tiles.data() + tileRow * stride;
  uint64_t* const up = tileRow > 0 ? row - stride : nullptr;
  uint64_t* const down = tileRow + 1 < tileRows_ ? row + stride : nullptr;
  uint64_t top = 0, bottom = 0;
  for (const auto* tile = changed; tile != changed + count; ++tile) {
    const auto [column, changed] = *tile;
    const uint64_t left = column > 0 ? changed : 0, right = column < last ? changed : 0;
    const auto three = [&](uint64_t leftPixel, uint64_t rightPixel) {
      return uint64_t{2} | uint64_t{(left & leftPixel) != 0} |
             uint64_t{(right & rightPixel) != 0} << 2;
    };
    SetThree(row, column, three(kLeftColumn, kRightColumn));
    top |= changed & kTopRow;
    bottom |= changed & kBottomRow;
    if (up && (changed & kTopRow)) SetThree(up, column, three(kTopLeft, kTopRight));
    if (down && (changed & kBottomRow)) SetThree(down, column, three(kBottomLeft, kBottomRight));
  }
  SetThree(touched_[0].rows.data(), tileRow,
           uint64_t{2} | uint64_t{up && top} | uint64_t{down && bottom} << 2);
}

void PassHistory::LoadTiles(const uint8_t* bits) {
  const std::size_t columns = rowBytes_ + 2, rowBytes = rowBytes_, fullBytes = fullBytes_;
  // The tiles round the image stay white from the allocation on.
  for (std::size_t tileRow = 0; tileRow < tileRows_; ++tileRow) {
    uint64_t* const tiles = tiles_.data() + (tileRow + 1) * columns + 1;
    const uint8_t* const first = bits + tileRow * 8 * rowBytes;
    const std::size_t rowsInTile = std::min<std::size_t>(8, height_ - tileRow * 8);
    if (rowsInTile < 8 || fullBytes < rowBytes) {
      std::fill(tiles + (rowsInTile < 8 ? 0 : fullBytes), tiles + rowBytes, 0);
    }
    if (rowsInTile == 8) {
      std::size_t k = 0;
      if constexpr (kLittleEndian) {
        for (; k + 8 <= fullBytes; k += 8) {
          uint64_t words[8];
          for (std::size_t y = 0; y < 8; ++y) std::memcpy(&words[y], first + y * rowBytes + k, 8);
          TransposeBytes(words);
          for (std::size_t j = 0; j < 8; ++j) tiles[k + j] = ~__builtin_bswap64(words[j]);
        }
      }
      for (; k < fullBytes; ++k) {
        uint64_t white = 0;
        for (std::size_t y = 0; y < 8; ++y) white = (white << 8) | first[y * rowBytes + k];
        tiles[k] = ~white;
      }
    } else {
      for (std::size_t y = 0; y < rowsInTile; ++y) {
        const unsigned shift = 56 - 8 * static_cast<unsigned>(y);
        for (std::size_t k = 0; k < fullBytes; ++k) {
          tiles[k] |= uint64_t{uint8_t(~first[y * rowBytes + k])} << shift;
        }
      }
    }
    // Pixels beyond the width are white.
    if (fullBytes < rowBytes) {
      for (std::size_t y = 0; y < rowsInTile; ++y) {
        const unsigned shift = 56 - 8 * static_cast<unsigned>(y);
        tiles[fullBytes] |= uint64_t{uint8_t(~first[y * rowBytes + fullBytes] & tailInk_)} << shift;
      }
    }
  }
  tilesCurrent_ = true;
  std::fill(dirtyRows_.begin(), dirtyRows_.end(), 0);
}

void PassHistory::WriteRows(uint8_t* bits) {
  const std::size_t columns = rowBytes_ + 2, rowBytes = rowBytes_, fullBytes = fullBytes_;
  for (std::size_t r = 0; r < dirtyRows_.size(); ++r) {
    for (uint64_t pending = dirtyRows_[r]; pending != 0; pending &= pending - 1) {
      const std::size_t tileRow = r * 64 + static_cast<std::size_t>(std::countr_zero(pending));
      const uint64_t* const tiles = tiles_.data() + (tileRow + 1) * columns + 1;
      const std::size_t rowsInTile = std::min<std::size_t>(8, height_ - tileRow * 8);
      uint8_t* const first = bits + tileRow * 8 * rowBytes;
      std::size_t done = 0;  // bytes of each row written eight tiles at a time
      if constexpr (kLittleEndian) {
        if (rowsInTile == 8) {
          for (; done + 8 <= fullBytes; done += 8) {
            uint64_t words[8];
            for (std::size_t j = 0; j < 8; ++j) words[j] = __builtin_bswap64(~tiles[done + j]);
            TransposeBytes(words);
            for (std::size_t y = 0; y < 8; ++y)
              std::memcpy(first + y * rowBytes + done, &words[y], 8);
          }
        }
      }
      for (std::size_t y = 0; y < rowsInTile; ++y) {
        uint8_t* const row = first + y * rowBytes;
        const unsigned shift = 56 - 8 * static_cast<unsigned>(y);
        for (std::size_t k = done; k < fullBytes; ++k)
          row[k] = static_cast<uint8_t>(~(tiles[k] >> shift));
        if (fullBytes < rowBytes) {
          const auto ink = static_cast<uint8_t>(tiles[fullBytes] >> shift);
          row[fullBytes] = static_cast<uint8_t>((row[fullBytes] | tailInk_) & ~ink);
        }
      }
    }
    dirtyRows_[r] = 0;
  }
}

// One row of tiles of a pass: `columnsToDecide(decide)` calls decide(c) for
// the columns to be decided; pixels turn white in the top `rowsDone` image
// rows of the tiles. A row's results are written once the next row is
// decided, so that every tile is decided on the image as the pass found it.
template <typename Rule, typename Columns>
bool PassHistory::DecideTileRow(std::size_t tileRow, std::size_t rowsDone, Rule rule,
                                Columns columnsToDecide) {
  // Locals: stores into the image could otherwise alias the members.
  const std::size_t rowBytes = rowBytes_, columns = rowBytes + 2;
  uint64_t* const tiles = tiles_.data();
  const uint64_t* const here = tiles + (tileRow + 1) * columns + 1;
  const uint64_t* const above = here - columns;
  const uint64_t* const below = here + columns;
  // The next row of tiles decides about the same columns and reads the row
  // below it for the first time in the pass: on large images that is a cache
  // miss per tile unless asked for a row ahead.
  const uint64_t* const ahead = tileRow + 2 < tileRows_ ? below + columns : nullptr;
  const uint64_t done = rowsDone >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * rowsDone));
  std::pair<std::size_t, uint64_t>* const decided = held_[1].data();
  std::size_t count = 0;
  // The pixels of a tile that turn white, from its window; `load(row, d)` gives
  // the tile d columns right of the tile (or tiles) decided in `row`.
  const auto decide = [&](auto load) {
    const auto p = load(here, 0), left = load(here, -1), right = load(here, 1);
    const auto n = North(p, load(above, 0)), nl = North(left, load(above, -1)),
               nr = North(right, load(above, 1));
    const auto s = South(p, load(below, 0)), sl = South(left, load(below, -1)),
               sr = South(right, load(below, 1));
    return done & rule(West(n, nl), n, East(n, nr), West(p, left), p, East(p, right), West(s, sl),
                       s, East(s, sr));
  };
  // c - 1 is the white tile left of column 0.
  const auto one = [](std::size_t column) {
    return [c = static_cast<std::ptrdiff_t>(column)](const uint64_t* row, std::ptrdiff_t d) {
      return row[c + d];
    };
  };
  const auto keep = [&](std::size_t column, uint64_t deleted) {
    decided[count] = {column, deleted};
    count += deleted != 0;
  };
  // The rules decide two tiles at a time.
  std::size_t waiting = 0;
  bool isWaiting = false;
  columnsToDecide([&](std::size_t column) {
    if (ahead) __builtin_prefetch(ahead + column);
    if (!isWaiting) {
      waiting = column;
      isWaiting = true;
      return;
    }
    isWaiting = false;
    const auto a = static_cast<std::ptrdiff_t>(waiting), b = static_cast<std::ptrdiff_t>(column);
    const TwoWords deleted = decide([a, b](const uint64_t* row, std::ptrdiff_t d) {
      return TwoWords{row[a + d], row[b + d]};
    });
    keep(waiting, deleted[0]);
    keep(column, deleted[1]);
  });
  if (isWaiting) keep(waiting, decide(one(waiting)));
  if (count > 0) RecordTiles(tileRow, decided, count);
  WriteHeld();  // rows of tiles below this one never read the row held before it
  std::swap(held_[0], held_[1]);
  heldCount_ = count;
  heldRow_ = tileRow;
  if (count == 0) return false;
  dirtyRows_[tileRow / 64] |= uint64_t{1} << (tileRow % 64);
  return true;
}

void PassHistory::WriteHeld() {
  uint64_t* const heldTiles = tiles_.data() + (heldRow_ + 1) * (rowBytes_ + 2) + 1;
  const std::pair<std::size_t, uint64_t>* const held = held_[0].data();
  for (std::size_t i = 0; i < heldCount_; ++i) heldTiles[held[i].first] &= ~held[i].second;
  heldCount_ = 0;
}

template <typename Rule>
bool PassHistory::DecideTouched(Rule rule) {
  const std::size_t stride = stride_;
  const uint64_t* const one = touched_[1].tiles.data();
  const uint64_t* const two = touched_[2].tiles.data();
  const uint64_t* const tiles = tiles_.data();
  const std::size_t columns = rowBytes_ + 2;
  const std::vector<uint64_t>& rowsOne = touched_[1].rows;
  const std::vector<uint64_t>& rowsTwo = touched_[2].rows;
  bool changed = false;
  heldCount_ = 0;
  for (std::size_t r = 0; r < rowsOne.size(); ++r) {
    for (uint64_t pending = rowsOne[r] | rowsTwo[r]; pending != 0; pending &= pending - 1) {
      const std::size_t tileRow = r * 64 + static_cast<std::size_t>(std::countr_zero(pending)) - 1;
      const uint64_t* const here = tiles + (tileRow + 1) * columns + 1;
      const std::size_t rowsInTile = std::min<std::size_t>(8, height_ - tileRow * 8);
      changed = DecideTileRow(tileRow, rowsInTile, rule,
                              [&](auto&& decide) {
                                for (std::size_t s = 0; s < stride; ++s) {
                                  const std::size_t at = tileRow * stride + s;
                                  for (uint64_t m = one[at] | two[at]; m != 0; m &= m - 1) {
                                    const std::size_t column =
                                        s * 64 + static_cast<std::size_t>(std::countr_zero(m)) - 1;
                                    if (here[column] != 0)
                                      decide(column);  // no ink left to take away
                                  }
                                }
                              }) ||
                changed;
    }
  }
  WriteHeld();
  return changed;
}

template <typename Rule>
PassHistory::Pass PassHistory::DecideAll(uint8_t* bits, Rule rule,
                                         const std::function<bool(std::size_t)>& beginRow) {
  const std::size_t columns = rowBytes_ + 2, rowBytes = rowBytes_;
  const uint64_t* const tiles = tiles_.data();
  // Ink with ink all round it stays, for the thinning rules: such tiles are left out.
  const uint64_t all = ~uint64_t{0};
  const bool inkStays = rule(all, all, all, all, all, all, all, all, all) == 0;
  Pass pass;
  heldCount_ = 0;
  for (std::size_t tileRow = 0; tileRow < tileRows_ && pass.complete; ++tileRow) {
    const std::size_t first = tileRow * 8, rowsInTile = std::min<std::size_t>(8, height_ - first);
    std::size_t rowsDone = 0;
    while (rowsDone < rowsInTile && beginRow(first + rowsDone)) ++rowsDone;
    if (rowsDone < rowsInTile) pass.complete = false;
    if (rowsDone == 0) break;
    const uint64_t* const here = tiles + (tileRow + 1) * columns + 1;
    const uint64_t* const above = here - columns;
    const uint64_t* const below = here + columns;
    pass.changed =
        DecideTileRow(tileRow, rowsDone, rule,
                      [&](auto&& decide) {
                        for (std::size_t column = 0; column < rowBytes; ++column) {
                          const uint64_t p = here[column];
                          if (p == 0) continue;
                          const auto c = static_cast<std::ptrdiff_t>(column);
                          if (inkStays && p == all &&
                              (above[c - 1] & above[c] & above[c + 1] & here[c - 1] & here[c + 1] &
                               below[c - 1] & below[c] & below[c + 1]) == all) {
                            continue;
                          }
                          decide(column);
                        }
                      }) ||
        pass.changed;
    // Bits beyond the width come out white, as from a pass over the rows. No
    // pass writes them after, so each row is whitened by the first pass to reach it.
    if (fullBytes_ < rowBytes && first + rowsDone > whiteTails_) {
      for (std::size_t y = std::max(first, whiteTails_); y < first + rowsDone; ++y) {
        uint8_t* const row = bits + y * rowBytes;
        row[fullBytes_] |= static_cast<uint8_t>(~tailInk_);
        std::fill(row + fullBytes_ + 1, row + rowBytes, uint8_t{0xFF});
      }
      whiteTails_ = first + rowsDone;
    }
  }
  WriteHeld();
  return pass;
}

// Calls `run` with the word rule of `step`, inlined.
template <typename Run>
auto WithRule(ThinningStep step, Run&& run) {
  switch (step) {
    case ThinningStep::kZ1:
      return run([](auto... window) { return ThinZ1(window...); });
    case ThinningStep::kZ2:
      return run([](auto... window) { return ThinZ2(window...); });
    case ThinningStep::kG1:
      return run([](auto... window) { return ThinG1(window...); });
    case ThinningStep::kG2:
      return run([](auto... window) { return ThinG2(window...); });
  }
  __builtin_unreachable();
}

PassHistory::Pass PassHistory::RunSparse(uint8_t* bits, ThinningStep step,
                                         const std::function<bool()>& keepGoing) {
  if (!keepGoing()) return {false, false};
  if (!tilesCurrent_) LoadTiles(bits);
  return {WithRule(step, [&](auto rule) { return DecideTouched(rule); }), true};
}

PassHistory::Pass PassHistory::RunWhole(uint8_t* bits, ThinningStep step,
                                        const std::function<bool(std::size_t)>& beginRow) {
  if (!tilesCurrent_) LoadTiles(bits);
  return WithRule(step, [&](auto rule) { return DecideAll(bits, rule, beginRow); });
}

void PassHistory::EndPass(bool complete) {
  if (!complete) {
    completePasses_ = 0;
    return;
  }
  ++completePasses_;
  std::swap(touched_[2], touched_[1]);
  std::swap(touched_[1], touched_[0]);
}

}  // namespace pixtra::raster
