// pixtra prepare IN OUT: writes any raster file as the 2-bit vectoriser
// input bitmap (the trace.bmp format) that the trace program reads.

#include <cstdio>
#include <memory>
#include <utility>

#include "command.h"
#include "front_ends.h"
#include "messages.h"
#include "raster/raster_file.h"
#include "raster/raster_sniff.h"
#include "raster/terminal_front_end.h"
#include "raster/vectoriser_bitmap.h"

namespace {

using pixtra::cli::Tr;

using namespace pixtra::raster;

int Run(const std::string& in, const std::string& out) {
  RasterState state;
  pixtra::cli::RasterTerminal frontEnd(state);
  RasterImage image;
  if (!LoadImageFileByContent(state, image, in)) return 1;
  if (!state.rasterCancelRequested && WriteVectoriserBitmap(state, image, out)) return 0;
  if (state.rasterCancelRequested) {
    std::fprintf(stderr, Tr("pixtra prepare: abgebrochen, %s nicht geschrieben\n"), out.c_str());
    return 130;
  }
  return 1;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  app.add_option("IN", files->first, Tr("eine Rasterdatei"))->required();
  app.add_option("OUT", files->second, Tr("die Datei, die geschrieben wird"))->required();
  return [files] { return Run(files->first, files->second); };
}

const pixtra::cli::Registration reg{
    "prepare", "IN OUT",
    N_("schreibt eine Rasterdatei als Eingabebitmap des Vektorisierers (Format von trace.bmp)"),
    Setup};

}  // namespace
