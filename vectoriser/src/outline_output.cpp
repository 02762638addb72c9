#include "outline_output.h"

namespace pixtra::vectoriser {

void FitAndOutputOutlinePiece(TraceRun& run, OutlineFitWork&, std::span<const PixelPoint> points) {
  if (points.size() == 1) run.pen.LineTo(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) run.pen.LineTo(points[i].x, points[i].y);
}

}  // namespace pixtra::vectoriser
