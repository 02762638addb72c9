/*
 * Runs neighbourhood operations over the rows of a 1-bit image, in one or more passes.
 * RunRasterOperationWithWait resets the run state and brackets the work with the front end's wait
 * window; RunRasterOperation allocates the buffers, and ApplyOperation picks the tables and starts
 * the passes. Progress and the error text travel in state.rasterOp. Cancelling goes through
 * state.rasterCancelRequested, which the passes poll while they pump messages.
 */
#include "raster/raster_operation.h"

#include <algorithm>
#include <cstring>

#include <memory>
#include <new>
#include "raster/raster_wait.h"

namespace pixtra::raster {

namespace {

constexpr const char* kNoMemoryImage = "Nicht genug Speicher für Bildpuffer";
constexpr const char* kNoMemoryLines = "Nicht genug Speicher für Zeilenpuffer";
constexpr const char* kNoMemoryTables = "Nicht genug Speicher für Commandpuffer";
constexpr const char* kErrorCaption = "Fehler bei Rasteroperation";

// The table blocks of a run: one for the single-table operations, four for
// the thinning.
struct TableBlock {
  PassTable single;
  ThinningTables thinning;
};

// Single-table run: passes until one reports no change. Only the thinning
// tables hold entry 2, so every other operation does exactly one pass.
void RunSingleTable(RowPass& window, const PassTable& table, const RasterRows& rows,
                    RasterState& state) {
  // A cancel ends this loop too: the pass after it handles no row and therefore reports no change.
  while (RunPass(window, table, rows, state)) {
  }
}

// An op that matches no case leaves the rows as they are. The single-table operations share one
// table slot, which is compiled anew before each run.
void ApplyOperation(int op, RowPass& window, TableBlock& block, const RasterRows& rows,
                    RasterState& state) {
  PassTable& t = block.single;
  auto single = [&](const NeighbourhoodTable& table) {
    t = CompilePassTable(table);
    RunSingleTable(window, t, rows, state);
  };
  switch (static_cast<RasterOp>(op)) {
    case RasterOp::kFilter1:
      single(BuildFilter1Table());
      break;
    case RasterOp::kFilter2:
      single(BuildFilter2Table());
      break;
    case RasterOp::kErodeDilate:
      // The second run starts from the rows the first one left, so this order and the reverse one
      // below are different operations.
      single(BuildErodeTable());
      single(BuildDilateTable(0));
      break;
    case RasterOp::kDilateErode:
      single(BuildDilateTable(0));
      single(BuildErodeTable());
      break;
    case RasterOp::kDilate:
      single(BuildDilateTable(0));
      break;
    case RasterOp::kErode:
      single(BuildErodeTable());
      break;
    case RasterOp::kContour:
      single(BuildContourTable());
      break;
    case RasterOp::kThicknessCheck:
      single(BuildThicknessCheckTable());
      break;
    case RasterOp::kSkeleton: {
      // The per-pixel loop stays the plain reference: every pass over every row.
      PassHistory history;
      // The test of the loop kind comes first, so the plain loop allocates no history. If the
      // allocation fails, the thinning falls back to the window and its tables instead of
      // reporting an error.
      PassHistory* const h = window.loop() == RowLoop::kFast &&
                                     history.Allocate(rows.height, rows.bytesPerRow, rows.width)
                                 ? &history
                                 : nullptr;
      if (!h) block.thinning = BuildThinningTables();
      RunThinning(block.thinning, [&](const PassTable& table, ThinningStep step, int) {
        // With a history the step alone selects the work and the table argument is ignored, which
        // is why the tables are compiled only without one.
        return h ? RunPass(*h, step, rows, state) : RunPass(window, table, rows, state);
      });
      if (h) h->WriteRows(rows.bits);
      break;
    }
  }
}

// Default-initialised: plain bytes are left as they come (the caller fills
// them), the tables take their members' initialisers.
template <typename T>
std::unique_ptr<T[]> Allocate(std::size_t count, int index, const RasterOpOptions& options) {
  // The option forces one chosen allocation to fail: 1 is the image copy, 3 the table block; 2,
  // the line buffers, is tested by RunRasterOperation itself. The nothrow form makes a real
  // shortage come back as null in the same way.
  if (options.failAllocation == index) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

// Numbers outside 1 to 9 give an empty name, not an error.
std::string RasterOpName(int op) {
  switch (op) {
    case 1:
      return "Filter 1";
    case 2:
      return "Filter 2";
    case 3:
      return "Erode/Dilate";
    case 4:
      return "Dilate/Erode";
    case 5:
      return "Dilate";
    case 6:
      return "Erode";
    case 7:
      return "Konturisierung";
    case 8:
      return "Skelettierung";
    case 9:
      return "Dicken-Check";
    default:
      return "";
  }
}

ThinningTables BuildThinningTables() {
  auto compile = [](ThinningStep step) { return CompilePassTable(BuildThinningTable(step)); };
  return {compile(ThinningStep::kZ1), compile(ThinningStep::kZ2), compile(ThinningStep::kG1),
          compile(ThinningStep::kG2)};
}

// Makes one pass and tells whether any step reported a change. Rows 0 and 1 are handed over at the
// start, and step y adds row y + 2, or null past the end: with three rows, step 0 brings row 2 and
// steps 1 and 2 bring null.
bool RunPass(RowPass& window, const PassTable& table, const RasterRows& rows, RasterState& state) {
  RasterOpState& run = state.rasterOp;
  ++run.passCounter;
  const std::size_t h = rows.height;
  window.Begin(table, h > 0 ? rows.Row(0) : nullptr, h > 1 ? rows.Row(1) : nullptr);
  bool changed = false;
  // The flag is read before a row starts, so a cancel that arrives while messages are pumped still
  // lets that row finish.
  for (std::size_t y = 0; y < h && !state.rasterCancelRequested; ++y) {
    run.processedPixels += rows.width;
    run.currentRow = y;
    PumpPendingMessages(state);
    // Step stands left of the || so that it runs for every row; the other way round, the first
    // change would skip the rest.
    changed = window.Step(rows.Row(y), y + 2 < h ? rows.Row(y + 2) : nullptr) || changed;
  }
  return changed;
}

// Counterpart of the window pass for thinning with a history. It keeps the same counters, but a
// sparse pass has no row-by-row progress and is counted as a whole.
bool RunPass(PassHistory& history, ThinningStep step, const RasterRows& rows, RasterState& state) {
  RasterOpState& run = state.rasterOp;
  ++run.passCounter;
  const std::size_t h = rows.height;
  history.BeginPass(step);
  PassHistory::Pass pass;
  if (history.Sparse()) {
    run.currentRow = 0;  // a sparse pass shows as one row
    // Looks at the flag twice: before pumping, to do nothing more in a cancelled run, and after
    // it, because the pumped messages may have raised the flag.
    const auto keepGoing = [&] {
      if (state.rasterCancelRequested) return false;  // a later pass of a cancelled run
      PumpPendingMessages(state);
      return !state.rasterCancelRequested;
    };
    pass = history.RunSparse(rows.bits, step, keepGoing);
    run.processedPixels += rows.width * h;
    run.currentRow = h > 0 ? h - 1 : 0;
  } else {
    const auto beginRow = [&](std::size_t y) {
      if (state.rasterCancelRequested) return false;
      run.processedPixels += rows.width;
      run.currentRow = y;
      PumpPendingMessages(state);
      return true;
    };
    pass = history.RunWhole(rows.bits, step, beginRow);
  }
  // The history is told whether the pass ran to its end or was stopped.
  history.EndPass(pass.complete);
  return pass.changed;
}

// All allocations come before the first change, so a failure returns false with the caller's rows
// untouched and the reason in lastMessage. A cancelled run still returns true.
bool RunRasterOperation(int op, const RasterRows& rows, RasterState& state,
                        const RasterOpOptions& options) {
  RasterOpState& run = state.rasterOp;
  auto fail = [&run](const char* message) {
    run.lastMessage = message;
    return false;
  };
  const std::size_t imageBytes = rows.bytesPerRow * rows.height;
  std::unique_ptr<uint8_t[]> copy;
  if (!options.inPlace) {
    // At least one byte is requested, so a null pointer means failure even for an empty image.
    copy = Allocate<uint8_t>(std::max<std::size_t>(imageBytes, 1), 1, options);
    if (!copy) return fail(kNoMemoryImage);
    // An empty image may have a null pointer, which memcpy must not get even for zero bytes.
    if (imageBytes > 0) std::memcpy(copy.get(), rows.bits, imageBytes);
  }

  RowPass window(rows.bytesPerRow, rows.width, options.loop);
  if (options.failAllocation == 2 || !window.Allocate()) return fail(kNoMemoryLines);

  auto block = Allocate<TableBlock>(1, 3, options);
  if (!block) return fail(kNoMemoryTables);

  // The pass counter and the cancel flag are not reset here; a direct caller must do that, or a
  // leftover cancel request stops the passes at once.
  run.lastDisplayMs = MonotonicMilliseconds();
  run.processedPixels = 0;
  run.height = rows.height;
  run.operationName = RasterOpName(op);

  RasterRows work = rows;
  if (copy) work.bits = copy.get();
  ApplyOperation(op, window, block[0], work, state);
  // Also reached after a cancel: the rows processed up to then go back to the caller.
  if (copy && imageBytes > 0) std::memcpy(rows.bits, copy.get(), imageBytes);
  return true;
}

// The result points into the image's bitmap and holds only until that buffer is resized or
// released.
RasterRows RowsOf(RasterImage& image) {
  const int width = image.HasImage() ? image.Width() : 0;
  const int height = image.HasImage() ? image.Height() : 0;
  RasterRows rows{image.bitmap.data(), static_cast<std::size_t>(width > 0 ? width : 0),
                  static_cast<std::size_t>(height > 0 ? height : 0), image.bytesPerRow};
  // With height 0 the passes visit no row, and the operation succeeds without touching the bitmap.
  if (rows.bytesPerRow * rows.height > image.bitmap.size()) rows.height = 0;  // inconsistent record
  return rows;
}

bool RunRasterOperation(int op, RasterImage& image, RasterState& state,
                        const RasterOpOptions& options) {
  return RunRasterOperation(op, RowsOf(image), state, options);
}

bool RunRasterOperationWithWait(int op, RasterImage& image, RasterState& state,
                                const RasterOpOptions& options) {
  return RunRasterOperationWithWait(op, RowsOf(image), state, options);
}

// The state is reset before the window opens, because the window is given that same run record.
// Without a front end the operation runs silently and a failure shows only in the result and
// lastMessage.
bool RunRasterOperationWithWait(int op, const RasterRows& rows, RasterState& state,
                                const RasterOpOptions& options) {
  RasterOpState& run = state.rasterOp;
  run.lastMessage.clear();
  run.operationName.clear();
  run.passCounter = 0;
  run.currentRow = 0;
  state.rasterCancelRequested = false;
  if (state.frontEnd) state.frontEnd->OpenRasterWait(run);
  const bool ok = RunRasterOperation(op, rows, state, options);
  if (state.frontEnd) {
    if (!ok) state.frontEnd->ShowMessage(run.lastMessage, kErrorCaption);
    state.frontEnd->CloseRasterWait();
  }
  return ok;
}

}  // namespace pixtra::raster
