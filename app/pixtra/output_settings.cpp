/*
 * Declares the output options on a command line and lays their values over a set of converter
 * settings. AddOutputOptions binds each option to an optional field of OutputOptions, which stays
 * empty when the option is not given; after parsing, ApplyOutputOptions copies just the filled
 * fields, so defaults come from the settings passed in. Wanted sizes go through ParseLength into
 * millimetres and end up as a scale, not as a size.
 */
#include "output_settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cli_values.h"
#include "messages.h"

namespace pixtra::cli {

namespace cv = pixtra::convert;

// strtod reads the number and leaves `end` at the unit, which has to match exactly: "8.5in" gives
// 215.9, "21cm" gives 210, "595pt" about 209.9, while "210 mm" with a space is refused.
std::optional<double> ParseLength(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // Text without a number, overflow, and the "inf" and "nan" that strtod accepts all end here;
  // errno is cleared above because strtod sets it only on errors.
  if (end == text.c_str() || errno == ERANGE || !std::isfinite(v) || v <= 0) return std::nullopt;
  const std::string unit(end);
  double mm = 0;
  if (unit.empty() || unit == "in") {
    mm = v * 25.4;
  } else if (unit == "mm") {
    mm = v;
  } else if (unit == "cm") {
    mm = v * 10;
  } else if (unit == "pt") {
    mm = v * 25.4 / 72;
  } else {
    return std::nullopt;
  }
  if (mm > 100000) return std::nullopt;
  return mm;
}

namespace {

bool IsLayerName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    // The cast matters: isalnum is undefined for negative values other than EOF, and a plain char
    // can be negative for bytes above 127.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '$')) {
      return false;
    }
  }
  return true;
}

CLI::Option* AddLength(CLI::App& app, const std::string& names, std::optional<double>& target,
                       const std::string& help) {
  // CLI11 runs the check before the callback, so `target` receives only lengths that parse. It is
  // held by reference and has to outlive the parsing.
  return app
      .add_option_function<std::string>(
          names, [&target](const std::string& text) { target = ParseLength(text); }, help)
      ->type_name(Tr("LÄNGE"))
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            return ParseLength(text) ? ""
                                     : Format(Tr("eine Länge wie 210mm, 21cm, 8.5in oder 595pt, "
                                                 "nicht '%s'"),
                                              text.c_str());
          },
          "", ""));
}

}  // namespace

void AddOutputOptions(CLI::App& app, OutputOptions& o, bool sizes) {
  AddChoice(
      app, "--units", o.units,
      {{"mm", std::optional(cv::Units::Millimetre)}, {"inch", std::optional(cv::Units::Inch)}},
      Tr("Zeichnungseinheit von DXF und Gerber (Vorgabe mm)."))
      ->type_name("mm|inch");
  AddNumber(app, "--line-width", o.lineWidth, 0, 100,
            Tr("Strichbreite in mm von EPS, SVG, PDF, WMF, GEM, Gerber und BMP (Vorgabe 0.25)."))
      ->type_name("MM");
  AddChoice(app, "--dxf-version", o.dxfVersion,
            {{"r12", std::optional(cv::DxfVersion::R12)},
             {"r2000", std::optional(cv::DxfVersion::R2000)}},
            Tr("DXF-Version (Vorgabe r12)."))
      ->type_name("r12|r2000");
  AddChoice(app, "--outlines", o.fillOutlines,
            {{"fill", std::optional(true)}, {"stroke", std::optional(false)}},
            Tr("geschlossene Umrisse des DTP-Modus in SVG, PDF, EPS und WMF gefüllt (fill, "
               "Vorgabe; Löcher bleiben offen) oder als Striche (stroke)."))
      ->type_name("fill|stroke");
  app.add_option_function<std::string>(
         "--layer", [&o](const std::string& name) { o.layer = name; },
         Tr("Name der DXF-Ebene (Vorgabe PIXTRA): Buchstaben, Ziffern, _ - $."))
      ->type_name(Tr("NAME"))
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            return IsLayerName(name) ? ""
                                     : Format(Tr("Buchstaben, Ziffern, _ - $ (bis 64), nicht '%s'"),
                                              name.c_str());
          },
          "", ""));
  // Without `sizes` both length fields are left untouched; while they are empty,
  // ApplyOutputOptions leaves the scale alone.
  if (!sizes) return;
  AddLength(app, "-W,--width", o.widthMm,
            Tr("die ganze Zeichnung so breit (Einheiten mm, cm, in, pt; ohne Einheit Zoll), statt "
               "der Größe aus der Auflösung."));
  AddLength(app, "-H,--height", o.heightMm,
            Tr("die ganze Zeichnung so hoch; mit -W der kleinere Maßstab, so dass sie in beides "
               "passt."));
}

cv::ConvertSettings ApplyOutputOptions(cv::ConvertSettings s, const OutputOptions& o,
                                       double drawingWidthMm, double drawingHeightMm) {
  if (o.units) s.units = *o.units;
  if (o.lineWidth) s.lineWidth = *o.lineWidth;
  if (o.dxfVersion) s.dxfVersion = *o.dxfVersion;
  if (o.layer) s.layer = *o.layer;
  if (o.fillOutlines) s.fillOutlines = *o.fillOutlines;
  std::optional<double> scale;
  // A drawing without extent in a direction has no ratio there, and the test avoids a division by
  // zero. With a starting scale of 1, a drawing of 100 x 50 mm with -W 200mm and -H 80mm gets 2 by
  // width and 1.6 by height; the smaller is taken and the result is 160 x 80 mm.
  if (o.widthMm && drawingWidthMm > 0) scale = *o.widthMm / drawingWidthMm;
  if (o.heightMm && drawingHeightMm > 0) {
    const double byHeight = *o.heightMm / drawingHeightMm;
    scale = scale ? std::min(*scale, byHeight) : byHeight;
  }
  // The converter takes scales from 1e-4 to 1e4.
  if (scale) s.scale = std::clamp(*scale * s.scale, 1e-4, 1e4);
  return s;
}

}  // namespace pixtra::cli
