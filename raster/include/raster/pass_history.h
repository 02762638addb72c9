#pragma once
// What the last thinning passes changed, so that a pass looks only where
// something can still change. An 8 x 8 tile of a pass comes out as it is when
// nothing changed in it or in the pixels around it during the last two passes
// and the pass two back used the same step: its window holds what that pass
// saw and its pixels are what that pass made of them. The later thinning
// cycles, which only shave the last layers off the strokes, then cost what
// they change instead of the whole image; square tiles keep that cost the
// same for edges of every direction.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "raster/neighbourhood_table.h"

namespace pixtra::raster {

// 64 pixels and their neighbours, each neighbour in the same bit as its
// pixel, 1 bits black; returns the black pixels that turn white.
using WordRule = uint64_t (*)(uint64_t nw, uint64_t n, uint64_t ne, uint64_t w, uint64_t p,
                              uint64_t e, uint64_t sw, uint64_t s, uint64_t se);

// The word form of the four thinning tables.
WordRule ThinningWordRule(ThinningStep step);

class PassHistory {
 public:
  // False when memory is short; every pass then runs over the rows. Bits of a
  // row beyond `width` are white.
  bool Allocate(std::size_t height, std::size_t rowBytes, std::size_t width);

  // The passes below run on an allocated history, over the image rows `bits`
  // of the allocation's `rowBytes`, with the word rule of a thinning step.

  // Starts a pass of `step`.
  void BeginPass(ThinningStep step);
  // The pass begun can run with RunSparse instead of over every row.
  bool Sparse() const { return sparse_; }

  struct Pass {
    bool changed = false;
    bool complete = true;
  };

  // The sparse pass (bits beyond the image width white, as every whole pass
  // leaves them). `keepGoing` is asked before the tiles are decided; when it
  // says no, the pass changes nothing and is not complete.
  Pass RunSparse(uint8_t* bits, ThinningStep step, const std::function<bool()>& keepGoing);

  // A pass over the whole image, on the tiles. `beginRow(y)` is asked before
  // image row y, once per row; when it says no, the pass ends before that row
  // (not complete).
  Pass RunWhole(uint8_t* bits, ThinningStep step, const std::function<bool(std::size_t)>& beginRow);

  // RunSparse and RunWhole change the image in a tile copy of it (and make the
  // bits beyond the width white in the rows they process); this writes the
  // changed rows of tiles back into the rows. Whoever reads the rows after a
  // pass calls it first.
  void WriteRows(uint8_t* bits);

  // The pass has run over all rows (a cancelled pass ends the history).
  void EndPass(bool complete);

 private:
  // The tiles a pass touched: its changed tiles and the tiles whose border
  // pixels lie beside a changed pixel. One bit per tile, `stride_` 64-bit
  // words per row of tiles, and one bit per row of tiles that has any; bit
  // e + 1 stands for tile (row) e.
  struct Touched {
    std::vector<uint64_t> tiles;
    std::vector<uint64_t> rows;
  };
  // Record of the `count` (column, changed pixels) of a row of tiles.
  void RecordTiles(std::size_t tileRow, const std::pair<std::size_t, uint64_t>* changed,
                   std::size_t count);
  void Clear(Touched& touched);
  void LoadTiles(const uint8_t* bits);
  template <typename Rule, typename Columns>
  bool DecideTileRow(std::size_t tileRow, std::size_t rowsDone, Rule rule, Columns columnsToDecide);
  void WriteHeld();
  template <typename Rule>
  bool DecideTouched(Rule rule);
  template <typename Rule>
  Pass DecideAll(uint8_t* bits, Rule rule, const std::function<bool(std::size_t)>& beginRow);

  std::size_t height_ = 0, rowBytes_ = 0, tileRows_ = 0, stride_ = 0;
  std::size_t fullBytes_ = 0;  // bytes of a row wholly inside the width
  uint8_t tailInk_ = 0;        // the pixels of the next byte inside the width
  // Rows 0 ... whiteTails_ - 1 of the image have their bits beyond the width
  // white: a pass processes the rows from the top, and nothing turns those bits black.
  std::size_t whiteTails_ = 0;
  bool usable_ = false;
  // The image as 8 x 8 tiles, one per byte column and eight rows, black as 1
  // bits, row 0 in the top byte; a white tile all round. Loaded from the rows
  // by the first pass.
  std::vector<uint64_t> tiles_;
  bool tilesCurrent_ = false;
  // One bit per row of tiles changed since the rows were written.
  std::vector<uint64_t> dirtyRows_;
  Touched touched_[3];  // this pass, one back, two back
  // Decided but not yet written into the tiles: the previous decided row of
  // tiles' and this row's (column, pixels that turn white).
  std::vector<std::pair<std::size_t, uint64_t>> held_[2];  // rowBytes entries each
  std::size_t heldCount_ = 0;                              // entries of held_[0]
  std::size_t heldRow_ = 0;
  ThinningStep steps_[2] = {};  // one and two passes back
  int completePasses_ = 0;
  bool sparse_ = false;
};

}  // namespace pixtra::raster
