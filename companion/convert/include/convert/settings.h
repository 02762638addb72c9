#pragma once
// The converter's settings, read from "convert.inf" (see README.md, section
// "The converter"). Every field has a default; a missing file is all defaults.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pixtra::convert {

enum class Units { Millimetre, Inch };
enum class DxfVersion { R12, R2000 };
enum class DxfCurves { Polyline, Spline };
// Who writes EPS, SVG and PDF: the converter itself (fast) or cairo
// (slower, with a compressed PDF).
enum class PageWriter { Direct, Cairo };

struct ConvertSettings {
  Units units = Units::Millimetre;  // DXF drawing units, Gerber units
  double scale = 1.0;               // factor on the real size of the drawing
  double lineWidth = 0.25;          // mm; stroke width of EPS, SVG, PDF, WMF, GEM, Gerber, BMP
  int pen = 1;                      // HPGL pen number
  double flatness = 0.05;           // mm; largest deviation of a flattened curve
  DxfVersion dxfVersion = DxfVersion::R12;
  DxfCurves dxfCurves = DxfCurves::Polyline;
  std::string layer = "PIXTRA";  // DXF layer name
  int dpi = 300;                 // resolution given to vectors read from a foreign source
  PageWriter pageWriter = PageWriter::Direct;
  // Filled objects (traced outlines) as filled areas; false strokes them like the rest.
  bool fillOutlines = true;
  friend bool operator==(const ConvertSettings&, const ConvertSettings&) = default;
};

struct SettingsRead {
  ConvertSettings settings;
  std::vector<std::string> warnings;  // lines that were ignored, with their numbers
};

// Parses the text of a settings file. Unknown keys and bad values are
// ignored with a warning; the rest still applies.
SettingsRead ParseSettings(std::string_view text);

// Reads `path`; a missing file gives the defaults and no warning.
SettingsRead ReadSettingsFile(const std::filesystem::path& path);

std::ostream& operator<<(std::ostream& os, const ConvertSettings& s);

}  // namespace pixtra::convert
