#pragma once
// What the last thinning passes changed, so that a pass looks only where
// something can still change. An 8 x 8 tile of a pass comes out as it is when
// nothing changed in it or in the pixels around it during the last two passes
// and the pass two back used the same table: its window holds what that pass
// saw and its pixels are what that pass made of them. The later thinning
// cycles, which only shave the last layers off the strokes, then cost what
// they change instead of the whole image; square tiles keep that cost the
// same for edges of every direction.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "raster/neighbourhood_table.h"

namespace pixtra::raster {

struct PassTable;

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

  // Starts a pass with `table` (compared by address).
  void BeginPass(const PassTable* table);
  // The pass begun can run with RunSparse instead of over every row.
  bool Sparse() const { return sparse_; }

  // Passes over the rows (RowPass): Step records row y's changed bytes in
  // `RowFlags()`, RecordRow(y) takes them over.
  uint64_t* RowFlags() { return rowFlags_.data(); }
  void RecordRow(std::size_t y);

  // The sparse pass over rows of `bytesPerRow` bytes (bits beyond the image
  // width white, as every whole pass leaves them). `keepGoing` is asked before
  // the tiles are decided; when it says no, the pass changes nothing and
  // returns -1. -2 when the history cannot run it (run the pass over the
  // whole image). Else 1 when a pixel changed, 0 when none did.
  int RunSparse(uint8_t* bits, std::size_t bytesPerRow, const PassTable& table,
                const std::function<bool()>& keepGoing);

  // A pass over the whole image with a table that has a word rule, on the
  // tiles. `beginRow(y)` is asked before image row y, once per row; when it
  // says no, the pass ends before that row (not complete). nullopt when the
  // history cannot run it (run it over the rows).
  struct WholePass {
    bool changed = false;
    bool complete = true;
  };
  std::optional<WholePass> RunWhole(uint8_t* bits, std::size_t bytesPerRow, const PassTable& table,
                                    const std::function<bool(std::size_t)>& beginRow);

  // RunSparse and RunWhole change the image in a tile copy of it (and make the
  // bits beyond the width white in the rows they process); this writes the
  // changed rows of tiles back into the rows. Passes over the rows call it
  // first (RunPass does), and so must whoever reads the rows after a pass.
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
  [[gnu::always_inline]] inline void Record(std::size_t tileRow, std::size_t column,
                                            uint64_t changed);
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
  WholePass DecideAll(uint8_t* bits, Rule rule, const std::function<bool(std::size_t)>& beginRow);

  std::size_t height_ = 0, rowBytes_ = 0, tileRows_ = 0, stride_ = 0;
  std::size_t fullBytes_ = 0;  // bytes of a row wholly inside the width
  uint8_t tailInk_ = 0;        // the pixels of the next byte inside the width
  // Rows 0 ... whiteTails_ - 1 of the image have their bits beyond the width
  // white: a pass processes the rows from the top, and nothing turns those bits black.
  std::size_t whiteTails_ = 0;
  bool usable_ = false;
  // The image as 8 x 8 tiles, one per byte column and eight rows, black as 1
  // bits, row 0 in the top byte; a white tile all round. Current from the
  // first pass on tiles until a pass runs over the rows.
  std::vector<uint64_t> tiles_;
  bool tilesCurrent_ = false;
  // One bit per row of tiles changed since the rows were written.
  std::vector<uint64_t> dirtyRows_;
  Touched touched_[3];  // this pass, one back, two back
  std::vector<uint64_t> rowFlags_;
  // Decided but not yet written into the tiles: the previous decided row of
  // tiles' and this row's (column, pixels that turn white).
  std::vector<std::pair<std::size_t, uint64_t>> held_[2];  // rowBytes entries each
  std::size_t heldCount_ = 0;                              // entries of held_[0]
  std::size_t heldRow_ = 0;
  const PassTable* tables_[2] = {};  // one and two passes back
  int completePasses_ = 0;
  bool sparse_ = false;
};

}  // namespace pixtra::raster
