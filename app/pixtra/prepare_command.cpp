// pixtra prepare IN OUT: writes any raster file as the 2-bit vectoriser
// input bitmap (the trace.bmp format) that the trace program reads.

#include <cstdio>

#include "command.h"
#include "raster/raster_file.h"
#include "raster/terminal_front_end.h"
#include "raster/vectoriser_bitmap.h"

namespace {

using namespace pixtra::raster;

int Run(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: pixtra prepare IN OUT\n");
    return 2;
  }
  RasterState state;
  TerminalFrontEnd frontEnd(state);
  RasterImage image;
  if (!LoadImageFile(state, image, args[0])) return 1;
  if (!state.rasterCancelRequested && WriteVectoriserBitmap(state, image, args[1])) return 0;
  if (state.rasterCancelRequested) {
    std::fprintf(stderr, "pixtra prepare: abgebrochen, %s nicht geschrieben\n", args[1].c_str());
    return 130;
  }
  return 1;
}

const pixtra::cli::Registration reg{
    "prepare", "IN OUT", "writes a raster file as the vectoriser input bitmap (trace.bmp format)",
    Run};

}  // namespace
