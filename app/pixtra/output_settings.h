#pragma once
// The converter's output settings on the command line: units, line width,
// DXF version and layer, filled or stroked outlines, and the size of the
// result (-W/-H), laid over the settings the converter would use otherwise.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "convert/settings.h"

namespace pixtra::cli {

struct OutputOptions {
  std::optional<convert::Units> units;
  std::optional<double> lineWidth;  // mm
  std::optional<convert::DxfVersion> dxfVersion;
  std::optional<std::string> layer;
  std::optional<bool> fillOutlines;
  std::optional<double> widthMm, heightMm;  // wanted size of the whole drawing
};

// --units, --line-width, --dxf-version, --layer, --outlines, and with
// `sizes` -W/--width and -H/--height.
void AddOutputOptions(CLI::App& app, OutputOptions& o, bool sizes = true);

// A length with a unit (mm, cm, in, pt; inches without one) in millimetres;
// nothing unless it is a positive number below 100 m.
std::optional<double> ParseLength(const std::string& text);

// `base` with what the options set. A drawing of `drawingWidthMm` ×
// `drawingHeightMm` at scale 1 gets the scale that makes it as wide or as
// high as asked (with both, the smaller scale, so that it fits).
convert::ConvertSettings ApplyOutputOptions(convert::ConvertSettings base, const OutputOptions& o,
                                            double drawingWidthMm, double drawingHeightMm);

}  // namespace pixtra::cli
