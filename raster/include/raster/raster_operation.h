#pragma once
// The raster operation engine: the nine neighbourhood operations by number,
// their pass drivers and the run over an image with its wait window.

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster/neighbourhood_table.h"
#include "raster/pass_history.h"
#include "raster/raster_image.h"
#include "raster/raster_state.h"
#include "raster/row_pass.h"

namespace pixtra::raster {

// The operation numbers of RunRasterOperation.
enum class RasterOp : int {
  kFilter1 = 1,
  kFilter2 = 2,
  kErodeDilate = 3,
  kDilateErode = 4,
  kDilate = 5,
  kErode = 6,
  kContour = 7,
  kSkeleton = 8,
  kThicknessCheck = 9,
};

// The name the wait window shows ("Filter 1" ... "Dicken-Check"); empty for
// numbers that are no operation.
std::string RasterOpName(int op);

// Image rows in the suite's layout: bit 7 of a byte is the leftmost pixel,
// 0 is black. Rows are bytesPerRow apart; bits beyond `width` are padding.
struct RasterRows {
  uint8_t* bits = nullptr;
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t bytesPerRow = 0;

  uint8_t* Row(std::size_t y) const { return bits + y * bytesPerRow; }
};

struct ThinningTables {
  PassTable z1, z2, g1, g2;
};
// For the row loop; passes that a PassHistory runs need no tables.
ThinningTables BuildThinningTables();

// One pass of `table` over rows in memory, top to bottom, written in place.
// Increases state.rasterOp.passCounter and pumps the messages once per row;
// processes no row once rasterCancelRequested is set and stops after the row
// in hand when it is set during the pass. Returns whether the pass changed
// the image (a table entry 2 was hit).
bool RunPass(RowPass& window, const PassTable& table, const RasterRows& rows, RasterState& state);

// The same pass of the thinning table of `step` run by `history` (allocated
// for the rows), which leaves alone what cannot change; the result is the
// same. The rows are current after history.WriteRows.
bool RunPass(PassHistory& history, ThinningStep step, const RasterRows& rows, RasterState& state);

// The thinning run: cycles of a Z1 and a Z2 pass until a cycle changes
// nothing, then one G1 and one G2 pass. `pass(table, step, cycle)` runs one
// pass and returns its change flag; cycles count from 1 and the closing
// passes carry the number after the last Z cycle. Returns that number.
template <typename PassFn>
int RunThinning(const ThinningTables& tables, PassFn&& pass) {
  int cycle = 0;
  bool changed = true;
  while (changed) {
    ++cycle;
    changed = pass(tables.z1, ThinningStep::kZ1, cycle);
    changed = pass(tables.z2, ThinningStep::kZ2, cycle) || changed;
  }
  ++cycle;
  pass(tables.g1, ThinningStep::kG1, cycle);
  pass(tables.g2, ThinningStep::kG2, cycle);
  return cycle;
}

// Knobs for tests and benchmarks.
struct RasterOpOptions {
  RowLoop loop = RowLoop::kFast;
  // When n > 0, the n-th buffer of the run (1 image copy, 2 line buffer,
  // 3 tables) is taken as unobtainable.
  int failAllocation = 0;
  // The rows themselves are processed, without the image copy: for callers
  // that show nothing of the image while the operation runs (the rows pass
  // through intermediate states, and thinning writes them only now and
  // then). The result is the same.
  bool inPlace = false;
};

// Runs operation `op` on the rows: an image copy is processed and written
// back (unless options.inPlace), also after a cancel (the rows done so far
// stay). Unknown numbers run no pass and succeed. Out of memory leaves the
// rows unchanged and returns false with the buffer's message in
// state.rasterOp.lastMessage.
bool RunRasterOperation(int op, const RasterRows& rows, RasterState& state,
                        const RasterOpOptions& options = {});

// The same on the current image.
bool RunRasterOperation(int op, RasterImage& image, RasterState& state,
                        const RasterOpOptions& options = {});

// The shell's entry: clears the run state and the cancel flag, opens
// RASTERWAIT, runs the operation, shows a failure in a message box with the
// caption "Fehler bei Rasteroperation" and closes the dialog.
bool RunRasterOperationWithWait(int op, RasterImage& image, RasterState& state,
                                const RasterOpOptions& options = {});
bool RunRasterOperationWithWait(int op, const RasterRows& rows, RasterState& state,
                                const RasterOpOptions& options = {});

// The rows of the current image (none while there is no image).
RasterRows RowsOf(RasterImage& image);

}  // namespace pixtra::raster
