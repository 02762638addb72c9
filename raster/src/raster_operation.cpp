#include "raster/raster_operation.h"

#include <cstring>
#include <memory>
#include <new>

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
                    RasterOpState& state, RasterWait* wait) {
  while (RunPass(window, table, rows, state, wait)) {
  }
}

void ApplyOperation(int op, RowPass& window, TableBlock& block, const RasterRows& rows,
                    RasterOpState& state, RasterWait* wait) {
  PassTable& t = block.single;
  auto single = [&](const NeighbourhoodTable& table) {
    t = CompilePassTable(table);
    RunSingleTable(window, t, rows, state, wait);
  };
  switch (static_cast<RasterOp>(op)) {
    case RasterOp::kFilter1:
      single(BuildFilter1Table());
      break;
    case RasterOp::kFilter2:
      single(BuildFilter2Table());
      break;
    case RasterOp::kErodeDilate:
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
      block.thinning = BuildThinningTables();
      RunThinning(block.thinning, [&](const PassTable& table, ThinningStep, int) {
        return RunPass(window, table, rows, state, wait);
      });
      break;
    }
  }
}

template <typename T>
std::unique_ptr<T[]> Allocate(std::size_t count, int index, const RasterOpOptions& options) {
  if (options.failAllocation == index) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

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
  return {CompilePassTable(BuildThinningTable(ThinningStep::kZ1)),
          CompilePassTable(BuildThinningTable(ThinningStep::kZ2)),
          CompilePassTable(BuildThinningTable(ThinningStep::kG1)),
          CompilePassTable(BuildThinningTable(ThinningStep::kG2))};
}

bool RunPass(RowPass& window, const PassTable& table, const RasterRows& rows, RasterOpState& state,
             RasterWait* wait) {
  ++state.passCounter;
  const std::size_t h = rows.height;
  window.Begin(table, h > 0 ? rows.Row(0) : nullptr, h > 1 ? rows.Row(1) : nullptr);
  bool changed = false;
  for (std::size_t y = 0; y < h && !state.rasterCancelRequested; ++y) {
    state.processedPixels += rows.width;
    state.currentRow = y;
    if (wait) wait->Pump(state);
    changed = window.Step(rows.Row(y), y + 2 < h ? rows.Row(y + 2) : nullptr) || changed;
  }
  return changed;
}

RasterOpResult RunRasterOperation(int op, const RasterRows& rows, RasterOpState& state,
                                  RasterWait* wait, const RasterOpOptions& options) {
  const std::size_t imageBytes = rows.bytesPerRow * rows.height;
  auto copy = Allocate<uint8_t>(imageBytes > 0 ? imageBytes : 1, 1, options);
  if (!copy) return {false, kNoMemoryImage};
  if (imageBytes > 0) std::memcpy(copy.get(), rows.bits, imageBytes);

  RowPass window(rows.bytesPerRow, rows.width, options.loop);
  if (options.failAllocation == 2 || !window.Allocate()) return {false, kNoMemoryLines};

  auto block = Allocate<TableBlock>(1, 3, options);
  if (!block) return {false, kNoMemoryTables};

  state.lastDisplayMs = MonotonicMilliseconds();
  state.processedPixels = 0;
  state.height = rows.height;
  state.operationName = RasterOpName(op);

  RasterRows work = rows;
  work.bits = copy.get();
  ApplyOperation(op, window, block[0], work, state, wait);
  if (imageBytes > 0) std::memcpy(rows.bits, copy.get(), imageBytes);
  return {};
}

RasterOpResult RunRasterOperationWithWait(int op, const RasterRows& rows, RasterOpState& state,
                                          RasterWait& wait, const RasterOpOptions& options) {
  state.lastMessage.clear();
  state.operationName.clear();
  state.passCounter = 0;
  state.currentRow = 0;
  state.rasterCancelRequested = false;
  wait.Open(state);
  RasterOpResult result = RunRasterOperation(op, rows, state, &wait, options);
  if (!result.ok) {
    state.lastMessage = result.message;
    wait.ShowMessage(kErrorCaption, result.message);
  }
  wait.Close(state);
  return result;
}

}  // namespace pixtra::raster
