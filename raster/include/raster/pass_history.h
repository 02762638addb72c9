#pragma once
// What the last thinning passes changed, so that a pass looks only where
// something can still change. A 64-pixel word of a pass comes out as it is
// when nothing changed in it or beside it during the last two passes and the
// pass two back used the same table: its window holds what that pass saw and
// its pixels are what that pass made of them. The later thinning cycles,
// which only shave the last layers off the strokes, then cost what they
// change instead of the whole image.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "raster/neighbourhood_table.h"

namespace pixtra::raster {

struct PassTable;

// The 64 pixels of a word and their neighbours, 1 bits black, the leftmost
// pixel in bit 63; returns the black pixels that turn white.
using WordRule = uint64_t (*)(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t p,
                              uint64_t e, uint64_t sw, uint64_t s, uint64_t se);

// The word form of the first-stage thinning tables (Z1 and Z2); nullptr for
// the closing passes, which always run over the whole image.
WordRule ThinningWordRule(ThinningStep step);

class PassHistory {
 public:
  // False when memory is short; every pass then runs over the whole image.
  bool Allocate(std::size_t height, std::size_t rowBytes);

  // Starts a pass with `table` (compared by address).
  void BeginPass(const PassTable* table);
  // The pass begun can run with RunSparse instead of over every row.
  bool Sparse() const { return sparse_; }

  // Whole-image passes: Step records row y's changed bytes in `RowFlags()`,
  // RecordRow(y) takes them over.
  uint64_t* RowFlags() { return rowFlags_.data(); }
  void RecordRow(std::size_t y);

  // The sparse pass over rows of `bytesPerRow` bytes (bits beyond the image
  // width white, as every whole pass leaves them). `keepGoing` is asked before
  // the words are decided; when it says no, the pass changes nothing and
  // returns -1. -2 when memory is short (run the pass over the whole image).
  // Else 1 when a pixel changed, 0 when none did.
  int RunSparse(uint8_t* bits, std::size_t bytesPerRow, const PassTable& table,
                const std::function<bool()>& keepGoing);

  // The pass has run over all rows (a cancelled pass ends the history).
  void EndPass(bool complete);

 private:
  // A changed word: (row * words + word) << 2, bit 1 when its leftmost pixel
  // changed, bit 0 when its rightmost did.
  using Change = uint32_t;
  bool Record(std::size_t row, std::size_t word, uint64_t changed);

  std::size_t height_ = 0, rowBytes_ = 0, words_ = 0;
  bool usable_ = false;
  std::vector<Change> changes_[3];  // this pass, one back, two back
  std::vector<uint64_t> rowFlags_;
  std::vector<uint64_t> marks_;  // one bit per word: to be decided in this pass
  std::vector<uint64_t> rows_;   // one bit per row: holds marked words
  std::vector<std::pair<uint32_t, uint64_t>> results_;  // word index, pixels that turn white
  const PassTable* tables_[2] = {};                     // one and two passes back
  int completePasses_ = 0;
  bool sparse_ = false;
};

}  // namespace pixtra::raster
