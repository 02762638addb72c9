// pixtra info FILE: size, resolution and the derived values of a raster file.

#include <cstdio>
#include <memory>

#include "command.h"
#include "front_ends.h"
#include "messages.h"
#include "raster/raster_file.h"
#include "raster/raster_sniff.h"
#include "raster/terminal_front_end.h"

namespace {

using pixtra::cli::Tr;

using namespace pixtra::raster;

int Run(const std::string& file) {
  RasterState state;
  pixtra::cli::RasterTerminal frontEnd(state);
  RasterImage image;
  if (!LoadImageFileByContent(state, image, file)) return 1;
  if (state.rasterCancelRequested) return 130;
  const ImageInfo& info = *image.info;
  std::printf(Tr("Datei: %s\n"), file.c_str());
  std::printf(Tr("Breite: %d Pixel\n"), image.Width());
  std::printf(Tr("Höhe: %d Pixel\n"), image.Height());
  std::printf(Tr("Auflösung horizontal: %d dpi (%d Pixel pro Meter)\n"), ImageXDpi(image),
              info.biXPelsPerMeter);
  std::printf(Tr("Auflösung vertikal: %d dpi (%d Pixel pro Meter)\n"), ImageYDpi(image),
              info.biYPelsPerMeter);
  std::printf(Tr("Bytes pro Zeile: %u\n"), static_cast<unsigned>(image.bytesPerRow));
  std::printf(Tr("Bilddaten (Bytes): %u\n"), static_cast<unsigned>(info.biSizeImage));
  std::printf(Tr("Größe: %d kByte\n"), ImageKByte(image));
  std::printf(Tr("Größe der Zwischendateien (Bytes): %d\n"), IntermediateFileSize(image));
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  app.add_option("FILE", *file, Tr("eine Rasterdatei"))->required();
  return [file] { return Run(*file); };
}

const pixtra::cli::Registration reg{
    "info", "FILE",
    N_("zeigt Größe, Auflösung (dpi und Pixel pro Meter) und abgeleitete Werte einer Rasterdatei"),
    Setup};

}  // namespace
