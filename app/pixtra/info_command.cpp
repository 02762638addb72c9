// pixtra info FILE: size, resolution and the derived values of a raster file.

#include <cstdio>
#include <memory>

#include "command.h"
#include "raster/raster_file.h"
#include "raster/terminal_front_end.h"

namespace {

using namespace pixtra::raster;

int Run(const std::string& file) {
  RasterState state;
  TerminalFrontEnd frontEnd(state);
  RasterImage image;
  if (!LoadImageFile(state, image, file)) return 1;
  if (state.rasterCancelRequested) return 130;
  const ImageInfo& info = *image.info;
  std::printf("Datei: %s\n", file.c_str());
  std::printf("Breite: %d Pixel\n", image.Width());
  std::printf("Höhe: %d Pixel\n", image.Height());
  std::printf("Auflösung horizontal: %d dpi (%d Pixel pro Meter)\n", ImageXDpi(image),
              info.biXPelsPerMeter);
  std::printf("Auflösung vertikal: %d dpi (%d Pixel pro Meter)\n", ImageYDpi(image),
              info.biYPelsPerMeter);
  std::printf("Bytes pro Zeile: %u\n", static_cast<unsigned>(image.bytesPerRow));
  std::printf("Bilddaten (Bytes): %u\n", static_cast<unsigned>(info.biSizeImage));
  std::printf("Größe: %d kByte\n", ImageKByte(image));
  std::printf("Größe der Zwischendateien (Bytes): %d\n", IntermediateFileSize(image));
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  app.add_option("FILE", *file, "a raster file")->required();
  return [file] { return Run(*file); };
}

const pixtra::cli::Registration reg{
    "info", "FILE", "prints size, resolution (dpi and pixels per metre) and derived values", Setup};

}  // namespace
