/*
 * Binds the import and save settings to command-line options, and after a load tells the user what
 * the import did. The options write straight into the caller's structures, which must therefore
 * outlive the parsing. Which threshold option was given decides the mode, and LoadInputImage reads
 * that mode again to choose its wording.
 */
#include "image_input.h"

#include <cmath>
#include <cstdio>

#include "cli_values.h"
#include "messages.h"

namespace pixtra::cli {

void AddImportOptions(CLI::App& app, raster::ImportOptions& options, bool withDpi) {
  AddInteger(app, "--page", options.page, 1, 100000,
             Tr("Seite einer TIFF- oder PDF-Datei mit mehreren Seiten (Vorgabe 1)."))
      ->type_name("N");
  // Greys below N turn black, so 0 blackens nothing and 256 everything. Giving the option is also
  // what selects the fixed mode, through each() below; without it the mode stays as the caller set
  // it.
  AddInteger(app, "--threshold", options.threshold, 0, 256,
             Tr("Graustufen- und Farbbilder: Grauwerte 0..255 unter N werden schwarz, statt der "
                "Schwelle, die zwischen Tinte und Papier gefunden wird (Otsu)."))
      ->type_name("N")
      ->each([&options](const std::string&) { options.mode = raster::ThresholdMode::kFixed; });
  // Both options write the mode, so CLI11 is told to refuse them together. excludes() looks the
  // other option up by name, which means --threshold has to be added first.
  app.add_flag_callback(
         "--adaptive", [&options] { options.mode = raster::ThresholdMode::kAdaptive; },
         Tr("Graustufen- und Farbbilder: eine Schwelle für jedes Pixel aus seiner Umgebung "
            "(Sauvola), für Schattierung und ungleichmäßige Beleuchtung."))
      ->excludes("--threshold");
  app.add_flag("--invert", options.invert,
               Tr("weiße Zeichnung auf Schwarz: Tinte und Papier tauschen."));
  app.add_flag("--deskew", options.deskew,
               Tr("eine Drehung des Scans bis 5 Grad finden und geraderichten."));
  // CLI11 throws when an option name is added twice, so a command with its own --dpi must pass
  // false.
  if (withDpi) {
    AddNumber(app, "--dpi", options.dpi, 1, 100000,
              Tr("Auflösung der Eingabe in Punkten pro Zoll statt der in der Datei gespeicherten; "
                 "für PDF-Seiten ohne Bild die Auflösung, mit der sie gezeichnet werden (Vorgabe "
                 "300)."))
        ->type_name("N");
  }
}

void AddSaveOptions(CLI::App& app, raster::SaveFormat& format) {
  app.add_flag_callback(
      "--g4", [&format] { format = raster::SaveFormat::kTiffG4; },
      Tr("eine TIFF-Datei in CCITT Gruppe 4 schreiben (die Fax-Kompression, die die meisten "
         "Scanner schreiben) statt des unkomprimierten TIFF der Suite."));
}

bool LoadInputImage(raster::RasterState& state, raster::RasterImage& image, const std::string& path,
                    const raster::ImportOptions& options, const std::string& label, bool quiet,
                    raster::ImportReport* report) {
  raster::ImportReport local;
  // The code below needs a report even when the caller wants none.
  raster::ImportReport& r = report ? *report : local;
  const bool ok = raster::ImportImageFile(state, image, path, options, &r);
  // Each library warning once, also when the file was refused.
  for (const std::string& warning : r.warnings) {
    std::fprintf(stderr, Tr("%s: Warnung: %s\n"), label.c_str(), warning.c_str());
  }
  if (!ok || quiet) return ok;
  const char* format = raster::ImageFormatName(r.format);
  // The order matters: two colours come first, then the mode tells how the threshold was chosen,
  // and the last branch is left for the Otsu value. A picture that was neither two-coloured nor
  // thresholded gets no line.
  if (r.twoColour) {
    std::fprintf(stderr, Tr("%s: %s mit zwei Farben, genau übernommen\n"), label.c_str(), format);
  } else if (r.thresholded && options.mode == raster::ThresholdMode::kAdaptive) {
    std::fprintf(stderr, Tr("%s: %s in Graustufen, Schwelle je Pixel aus der Umgebung\n"),
                 label.c_str(), format);
  } else if (r.thresholded && options.mode == raster::ThresholdMode::kFixed) {
    std::fprintf(stderr, Tr("%s: %s in Graustufen, Schwelle %d\n"), label.c_str(), format,
                 r.threshold);
  } else if (r.thresholded) {
    std::fprintf(stderr, Tr("%s: %s in Graustufen, Schwelle %d (Otsu)\n"), label.c_str(), format,
                 r.threshold);
  }
  // An angle of 0.03 degrees is reported as no skew, one of -0.4 as -0.40. Without a value nothing
  // is printed.
  if (r.skewDegrees && std::abs(*r.skewDegrees) >= 0.05) {
    std::fprintf(stderr, Tr("%s: Schräglage %.2f° im Uhrzeigersinn, begradigt\n"), label.c_str(),
                 *r.skewDegrees);
  } else if (r.skewDegrees) {
    std::fprintf(stderr, Tr("%s: keine Schräglage gefunden\n"), label.c_str());
  }
  return ok;
}

}  // namespace pixtra::cli
