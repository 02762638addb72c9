/*
 * Turns the text of convert.inf into a ConvertSettings, and prints such settings as one line. The
 * file is read whole and cut into lines, and each key=value pair goes through Apply, which checks
 * it and stores it in the settings being built. A line that fails leaves its field as it was and
 * adds a warning with the line number, so parsing goes on to the end whatever the text holds.
 * Fields start from a default-constructed SettingsRead, and a key given twice keeps its last valid
 * value.
 */
#include "convert/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

namespace pixtra::convert {

namespace {

// '\r' counts as blank because the file is read in binary mode, so CRLF line ends reach this code.
std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, so bytes above 127 have to pass as unsigned
  // char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The whole text must be the number: "0.5mm" stops at the first m and fails. from_chars also reads
// "inf" and "nan", and a NaN would slip past both range comparisons, hence isfinite. `out` changes
// on success alone, so a refused value keeps the earlier setting.
bool ParseNumber(std::string_view s, double lo, double hi, double& out) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi) {
    return false;
  }
  out = v;
  return true;
}

bool ParseInt(std::string_view s, int lo, int hi, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Applies one key; false when the key is unknown or the value is bad.
bool Apply(const std::string& key, std::string_view raw, ConvertSettings& s) {
  std::string value = Lower(raw);
  if (key == "units") {
    if (value == "mm")
      s.units = Units::Millimetre;
    else if (value == "inch")
      s.units = Units::Inch;
    else
      return false;
    return true;
  }
  // Zero is excluded because WriteWmf and FlatnessPixels divide by the scale.
  if (key == "scale") return ParseNumber(value, 1e-4, 1e4, s.scale);
  if (key == "linewidth") return ParseNumber(value, 0, 100, s.lineWidth);
  if (key == "pen") return ParseInt(value, 1, 255, s.pen);
  if (key == "flatness") return ParseNumber(value, 1e-4, 10, s.flatness);
  if (key == "dpi") return ParseInt(value, 10, 10000, s.dpi);
  if (key == "dxfversion") {
    if (value == "r12")
      s.dxfVersion = DxfVersion::R12;
    else if (value == "r2000")
      s.dxfVersion = DxfVersion::R2000;
    else
      return false;
    return true;
  }
  if (key == "dxfcurves") {
    if (value == "polyline")
      s.dxfCurves = DxfCurves::Polyline;
    else if (value == "spline")
      s.dxfCurves = DxfCurves::Spline;
    else
      return false;
    return true;
  }
  if (key == "outlines") {
    if (value == "fill")
      s.fillOutlines = true;
    else if (value == "stroke")
      s.fillOutlines = false;
    else
      return false;
    return true;
  }
  if (key == "pagewriter") {
    if (value == "direct")
      s.pageWriter = PageWriter::Direct;
    else if (value == "cairo")
      s.pageWriter = PageWriter::Cairo;
    else
      return false;
    return true;
  }
  if (key == "layer") {
    // Group values are single lines; a layer name is a plain word.
    if (raw.empty() || raw.size() > 64) return false;
    for (char c : raw) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '$')) {
        return false;
      }
    }
    // Stored from `raw`, not the lowered value, so the name keeps its case.
    s.layer = std::string(raw);
    return true;
  }
  return false;
}

}  // namespace

SettingsRead ParseSettings(std::string_view text) {
  SettingsRead read;
  int number = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++number;
    // A comment sign cuts the line wherever it stands, also within a value; without one, npos
    // keeps the whole line.
    size_t comment = line.find_first_of("#;");
    line = Trim(line.substr(0, comment));
    if (line.empty() || line.front() == '[') continue;  // blank, comment or section head
    size_t eq = line.find('=');
    std::string key =
        eq == std::string_view::npos ? std::string() : Lower(Trim(line.substr(0, eq)));
    // A line without '=' has an empty key and so ends in the warning below.
    std::string_view value = eq == std::string_view::npos ? line : Trim(line.substr(eq + 1));
    if (key.empty() || !Apply(key, value, read.settings)) {
      read.warnings.push_back("convert.inf Zeile " + std::to_string(number) +
                              " ignoriert: " + std::string(line));
    }
  }
  return read;
}

SettingsRead ReadSettingsFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives the defaults without a warning.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  // Exactly 1048576 bytes still pass; the shift binds tighter than the comparison.
  if (all.size() > 1 << 20) {
    SettingsRead read;
    read.warnings.push_back("convert.inf zu groß, Voreinstellungen verwendet");
    return read;
  }
  return ParseSettings(all);
}

std::ostream& operator<<(std::ostream& os, const ConvertSettings& s) {
  return os << "units=" << (s.units == Units::Inch ? "inch" : "mm") << " scale=" << s.scale
            << " linewidth=" << s.lineWidth << " pen=" << s.pen << " flatness=" << s.flatness
            << " dxfversion=" << (s.dxfVersion == DxfVersion::R12 ? "r12" : "r2000")
            << " dxfcurves=" << (s.dxfCurves == DxfCurves::Spline ? "spline" : "polyline")
            << " layer=" << s.layer << " dpi=" << s.dpi
            << " pagewriter=" << (s.pageWriter == PageWriter::Cairo ? "cairo" : "direct")
            << " outlines=" << (s.fillOutlines ? "fill" : "stroke");
}

}  // namespace pixtra::convert
