// pixtra raster IN OUT: converts a raster file into another format, chosen
// by the extensions (BMP, TIF, PCX, IMG/GEM, PBM, RAS, DAT/SKL).

#include <cstdio>

#include "command.h"
#include "raster/raster_file.h"
#include "raster/terminal_front_end.h"

namespace {

using namespace pixtra::raster;

int Run(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: pixtra raster IN OUT\n");
    return 2;
  }
  RasterState state;
  TerminalFrontEnd frontEnd(state);
  RasterImage image;
  if (!LoadImageFile(state, image, args[0])) return 1;
  if (state.rasterCancelRequested) {
    std::fprintf(stderr, "pixtra raster: abgebrochen, %s nicht geschrieben\n", args[1].c_str());
    return 130;
  }
  if (!SaveImageFile(state, image, args[1])) {
    if (state.rasterCancelRequested) {
      std::fprintf(stderr, "pixtra raster: abgebrochen, %s nicht geschrieben\n", args[1].c_str());
      return 130;
    }
    return 1;
  }
  return 0;
}

const pixtra::cli::Registration reg{
    "raster", "IN OUT",
    "converts a monochrome raster file by extension: BMP TIF PCX IMG GEM PBM RAS DAT SKL", Run};

}  // namespace
