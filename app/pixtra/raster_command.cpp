// pixtra raster IN OUT: converts a raster file into another format, chosen
// by the extensions (BMP, TIF, PCX, IMG/GEM, PBM, RAS, DAT/SKL).

#include <cstdio>
#include <memory>
#include <utility>

#include "command.h"
#include "front_ends.h"
#include "messages.h"
#include "raster/raster_file.h"
#include "raster/raster_sniff.h"
#include "raster/terminal_front_end.h"

namespace {

using pixtra::cli::Tr;

using namespace pixtra::raster;

int Run(const std::string& in, const std::string& out) {
  RasterState state;
  pixtra::cli::RasterTerminal frontEnd(state);
  RasterImage image;
  if (!LoadImageFileByContent(state, image, in)) return 1;
  if (state.rasterCancelRequested) {
    std::fprintf(stderr, Tr("pixtra raster: abgebrochen, %s nicht geschrieben\n"), out.c_str());
    return 130;
  }
  if (!SaveImageFile(state, image, out)) {
    if (state.rasterCancelRequested) {
      std::fprintf(stderr, Tr("pixtra raster: abgebrochen, %s nicht geschrieben\n"), out.c_str());
      return 130;
    }
    return 1;
  }
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  app.add_option("IN", files->first, Tr("eine Rasterdatei"))->required();
  app.add_option("OUT", files->second, Tr("die Datei, die geschrieben wird"))->required();
  return [files] { return Run(files->first, files->second); };
}

const pixtra::cli::Registration reg{
    "raster", "IN OUT",
    N_("wandelt eine monochrome Rasterdatei nach der Endung um: BMP TIF PCX IMG GEM PBM RAS DAT "
       "SKL"),
    Setup};

}  // namespace
