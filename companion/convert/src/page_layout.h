#pragma once
// The page of EPS, SVG and PDF, shared by the converter's own writers and
// cairo's: the drawing at its real size in points, the stroke width in points.

#include <algorithm>
#include <filesystem>

#include "formats.h"
#include "pen_path.h"

namespace pixtra::convert {

inline constexpr double kPointsPerMm = 72 / 25.4;
// Segments per stroke: keeps every path small enough for any interpreter
// and the abort check near.
inline constexpr int kStrokeBatch = 4096;

struct Page {
  UnitScale scale;   // drawing units to points
  double width = 0;  // points, at least 1
  double height = 0;
  double lineWidth = 0;  // points, at least 0.01
};

inline Page PageOf(const Drawing& d, const ConvertSettings& s) {
  UnitScale scale = ScaleFor(d, s, kPointsPerMm);
  return {scale, std::max(1.0, d.width * scale.x), std::max(1.0, d.height * scale.y),
          std::max(s.lineWidth * kPointsPerMm, 0.01)};
}

// The same pages through cairo (`pagewriter = cairo`): a compressed PDF, a
// fifth of the size of ours, at a fifth to a tenth of the speed.
Status WriteEpsWithCairo(const Drawing& d, const WriteContext& c,
                         const std::filesystem::path& file);
Status WriteSvgWithCairo(const Drawing& d, const WriteContext& c,
                         const std::filesystem::path& file);
Status WritePdfWithCairo(const Drawing& d, const WriteContext& c,
                         const std::filesystem::path& file);

}  // namespace pixtra::convert
