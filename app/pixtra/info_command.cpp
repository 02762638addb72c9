// pixtra info FILE: size, resolution and the derived values of a raster file.

#include <cstdio>

#include "command.h"
#include "raster/raster_file.h"
#include "raster/terminal_front_end.h"

namespace {

using namespace pixtra::raster;

int Run(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: pixtra info FILE\n");
    return 2;
  }
  RasterState state;
  TerminalFrontEnd frontEnd(state);
  RasterImage image;
  if (!LoadImageFile(state, image, args[0])) return 1;
  if (state.rasterCancelRequested) return 130;
  const ImageInfo& info = *image.info;
  std::printf("Datei: %s\n", args[0].c_str());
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

const pixtra::cli::Registration reg{
    "info", "FILE", "prints size, resolution (dpi and pixels per metre) and derived values", Run};

}  // namespace
