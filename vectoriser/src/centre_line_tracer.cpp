#include "vectoriser/centre_line_tracer.h"

#include <cstdint>

#include "vectoriser/process_path.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {

namespace {

// Neighbours in the order a step is looked for.
constexpr int kStepOrder[8] = {kSouthWest, kEast,      kSouthEast, kSouth,
                               kWest,      kNorthEast, kNorth,     kNorthWest};

bool Free(RasterRowSource& image, int x, int y) { return image.IsFree(y, x); }

bool FreeInDirection(RasterRowSource& image, int x, int y, int d) {
  return Free(image, x + kDirectionDx[size_t(d)], y + kDirectionDy[size_t(d)]);
}

// Keeps the last direction while it is free, else the first free neighbour
// in the fixed order that does not turn back; kNoDirection when none.
int ChooseStep(RasterRowSource& image, int x, int y, int last) {
  if (last != kNoDirection && FreeInDirection(image, x, y, last)) return last;
  const int back = last != kNoDirection ? ReverseDirection(last) : kNoDirection;
  for (int d : kStepOrder) {
    if (d != back && FreeInDirection(image, x, y, d)) return d;
  }
  return kNoDirection;
}

// The direction a trace starts in from the end FindLineEnd reached, by the
// direction of the walk's last step.
constexpr int kStartDirection[9] = {kNoDirection, kWest,      kSouthWest, kSouth,    kNoDirection,
                                    kEast,        kNorthEast, kNorth,     kNorthWest};

}  // namespace

void MarkStartPixel(RasterRowSource& image, int x, int y, int d) {
  bool anyFree = false;
  for (int k = 1; k <= 8 && !anyFree; ++k) {
    if (k != d && FreeInDirection(image, x, y, k)) anyFree = true;
  }
  image.SetPixel(y, x, anyFree ? 3 : 2);
}

void MarkStepPixel(RasterRowSource& image, int x, int y, int d) {
  const int tx = x + kDirectionDx[size_t(d)];
  const int ty = y + kDirectionDy[size_t(d)];
  bool bothFree = false;
  switch (d) {
    case kEast:
    case kWest:
      bothFree = Free(image, tx, ty - 1) && Free(image, tx, ty + 1);
      break;
    case kNorth:
    case kSouth:
      bothFree = Free(image, tx - 1, ty) && Free(image, tx + 1, ty);
      break;
    case kNorthEast:
      bothFree = Free(image, x, y - 2) && Free(image, x + 2, y);
      break;
    case kNorthWest:
      bothFree = Free(image, x - 2, y) && Free(image, x, y - 2);
      break;
    case kSouthWest:
      bothFree = Free(image, x - 2, y) && Free(image, x, y + 2);
      break;
    case kSouthEast:
      bothFree = Free(image, x + 2, y) && Free(image, x, y + 2);
      break;
    default:
      break;
  }
  image.SetPixel(ty, tx, bothFree ? 3 : 2);
}

LineEnd FindLineEnd(RasterRowSource& image, const int x, const int y) {
  int cx = x;
  int cy = y;
  int last = kSouthWest;
  // The walk marks nothing, so a ring that does not lead back to the start
  // could hold it forever; no real line is longer than the image has pixels.
  const int64_t maxSteps = int64_t(image.width()) * image.height() + 1;
  for (int64_t step = 0; step < maxSteps; ++step) {
    if (step > 0) {
      const int back = ReverseDirection(last);
      int free = 0;
      for (int d = 1; d <= 8; ++d) {
        if (d != back && FreeInDirection(image, cx, cy, d)) ++free;
      }
      if (free == 2) {
        if (FreeInDirection(image, cx, cy, last)) {
          cx += kDirectionDx[size_t(last)];
          cy += kDirectionDy[size_t(last)];
        }
        break;
      }
      if (free > 2) break;
    }
    const int d = ChooseStep(image, cx, cy, last);
    if (d == kNoDirection) break;
    cx += kDirectionDx[size_t(d)];
    cy += kDirectionDy[size_t(d)];
    last = d;
    if (cx == x && cy == y) {
      last = kWest;
      break;
    }
  }
  return {{int16_t(cx), int16_t(cy)}, kStartDirection[size_t(last)]};
}

CentreLineTrace TraceCentreLine(TraceRun& run, int x, int y, PathPointTable& table) {
  RasterRowSource& image = run.image;
  table.Clear();
  int last = kNoDirection;
  if (FreeInDirection(image, x, y, kSouthWest) &&
      (FreeInDirection(image, x, y, kEast) || FreeInDirection(image, x, y, kSouthEast))) {
    const LineEnd end = FindLineEnd(image, x, y);
    x = end.end.x;
    y = end.end.y;
    last = end.direction;
  }

  bool firstStep = true;
  bool stepped = true;
  int reported = 0;
  while (stepped && !table.full()) {
    if (table.count - reported > 200) {
      reported = table.count;
      run.RefreshCounts();
    }
    const int d = ChooseStep(image, x, y, last);
    if (d != kNoDirection) {
      table.Append(x, y, d);
      if (firstStep) MarkStartPixel(image, x, y, d);
      MarkStepPixel(image, x, y, d);
      x += kDirectionDx[size_t(d)];
      y += kDirectionDy[size_t(d)];
      last = d;
    } else {
      if (firstStep) {
        image.SetPixel(y, x, 2);
      } else {
        table.Append(x, y, 0);
      }
      stepped = false;
    }
    firstStep = false;
  }

  if (table.full()) {
    image.SetPixel(y, x, 3);
    return {true, table.At(table.count - 1)};
  }
  return {};
}

void ScanCentreLines(TraceRun& run) {
  RasterRowSource& image = run.image;
  PathPointTable table;
  // A legitimate chain of pieces covers each pixel at most a few times; the
  // bound only stops pathological blobs from cycling through marked pixels.
  const int64_t maxPieces = int64_t(image.width()) * image.height() / 256 + 16;
  for (int row = 0; row <= image.lastRow(); ++row) {
    run.BeginRow(row);
    // Column by column, the row read again after every trace (which marks it).
    for (int column = image.NextFree(row, 0); column <= image.lastColumn();
         column = image.NextFree(row, column + 1)) {
      if (run.StopNow()) break;
      CentreLineTrace trace = TraceCentreLine(run, column, row, table);
      run.RefreshCounts();
      ProcessPath(run, table);
      for (int64_t piece = 0; trace.cut && piece < maxPieces && !run.StopNow(); ++piece) {
        trace = TraceCentreLine(run, trace.continuation.x, trace.continuation.y, table);
        run.RefreshCounts();
        ProcessPath(run, table);
      }
    }
    if (run.StopAfterRow()) break;
  }
}

}  // namespace pixtra::vectoriser
