#pragma once
// Centre-line tracing: follows a line of thin ink from one end, records the
// pixels it passes and marks them in the image (2 used, 3 used but still free
// as the start of a branch).

#include "vectoriser/path_point_table.h"
#include "vectoriser/raster_row_source.h"
#include "vectoriser/trace_run.h"

namespace pixtra::vectoriser {

inline constexpr int kNoDirection = 0;

struct CentreLineTrace {
  bool cut = false;         // the table filled up; go on from `continuation`
  PixelPoint continuation;  // the last point of the table when cut
};

// Traces from the free pixel (x, y) into `table` (cleared first). A path longer
// than the table is cut; the next piece starts at the last point of this one.
CentreLineTrace TraceCentreLine(TraceRun& run, int x, int y, PathPointTable& table);

struct LineEnd {
  PixelPoint end;
  int direction = kNoDirection;  // the direction to start tracing in, or none
};

// Walks from (x, y), without marking, to the end of the line it lies inside.
LineEnd FindLineEnd(RasterRowSource& image, int x, int y);

// Marks the start pixel 3 when another neighbour than the one in direction d is
// free (a branch may start here later), else 2.
void MarkStartPixel(RasterRowSource& image, int x, int y, int d);

// Marks the pixel entered by the step d from (x, y): 3 when both pixels beside
// it, across the step, are free, else 2.
void MarkStepPixel(RasterRowSource& image, int x, int y, int d);

}  // namespace pixtra::vectoriser
