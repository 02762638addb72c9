// pixtra info FILE: size, resolution and the derived values of a raster file.

#include <cstdio>
#include <memory>

#include "command.h"
#include "front_ends.h"
#include "image_input.h"
#include "messages.h"
#include "raster/raster_file.h"
#include "raster/raster_sniff.h"
#include "raster/terminal_front_end.h"

namespace {

using pixtra::cli::Tr;

using namespace pixtra::raster;

int Run(const std::string& file, const ImportOptions& options) {
  RasterState state;
  // Holds a reference to state, so it is declared after it and destroyed before it.
  pixtra::cli::RasterTerminal frontEnd(state, file);
  RasterImage image;
  ImportReport report;
  if (!pixtra::cli::LoadInputImage(state, image, file, options, file, false, &report)) return 1;
  // A cancel request ends the command before anything has gone to stdout.
  if (state.rasterCancelRequested) return 130;
  // Dereferenced without a test, so it must stay behind the check of the load.
  const ImageInfo& info = *image.info;
  std::printf(Tr("Datei: %s\n"), file.c_str());
  std::printf(Tr("Breite: %d Pixel\n"), image.Width());
  std::printf(Tr("Höhe: %d Pixel\n"), image.Height());
  // Both units are shown: at 0.0254 m to the inch, 11811 pixels per metre are about 300 dpi.
  std::printf(Tr("Auflösung horizontal: %d dpi (%d Pixel pro Meter)\n"), ImageXDpi(image),
              info.biXPelsPerMeter);
  std::printf(Tr("Auflösung vertikal: %d dpi (%d Pixel pro Meter)\n"), ImageYDpi(image),
              info.biYPelsPerMeter);
  // The casts make the arguments match %u, which printf cannot check or convert.
  std::printf(Tr("Bytes pro Zeile: %u\n"), static_cast<unsigned>(image.bytesPerRow));
  std::printf(Tr("Bilddaten (Bytes): %u\n"), static_cast<unsigned>(info.biSizeImage));
  std::printf(Tr("Größe: %d kByte\n"), ImageKByte(image));
  std::printf(Tr("Größe der Zwischendateien (Bytes): %d\n"), IntermediateFileSize(image));
  if (report.format != ImageFormat::kUnknown) {
    std::printf(Tr("Format: %s\n"), ImageFormatName(report.format));
  }
  // A file with a single page gets no line for it.
  if (report.pages > 1) std::printf(Tr("Seiten: %d\n"), report.pages);
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  struct Arguments {
    std::string file;
    ImportOptions options;
  };
  // Shared with the returned function, because the options keep references into it after Setup has
  // returned.
  auto a = std::make_shared<Arguments>();
  app.add_option("FILE", a->file, Tr("eine Raster- oder Bilddatei"))->required();
  pixtra::cli::AddImportOptions(app, a->options);
  return [a] { return Run(a->file, a->options); };
}

// Constructing this object adds the command to the table during static initialisation, before main
// looks commands up.
const pixtra::cli::Registration reg{
    "info", "FILE",
    N_("zeigt Größe, Auflösung (dpi und Pixel pro Meter) und abgeleitete Werte einer Rasterdatei"),
    Setup};

}  // namespace
