// pixtra prepare IN OUT: writes any raster file as the 2-bit vectoriser
// input bitmap (the trace.bmp format) that the trace program reads.

#include <cstdio>
#include <memory>
#include <utility>

#include "command.h"
#include "front_ends.h"
#include "image_input.h"
#include "messages.h"
#include "raster/raster_file.h"
#include "raster/raster_sniff.h"
#include "raster/terminal_front_end.h"
#include "raster/vectoriser_bitmap.h"

namespace {

using pixtra::cli::Tr;

using namespace pixtra::raster;

int Run(const std::string& in, const std::string& out, const ImportOptions& options) {
  RasterState state;
  pixtra::cli::RasterTerminal frontEnd(state, in);
  RasterImage image;
  if (!pixtra::cli::LoadInputImage(state, image, in, options, in)) return 1;
  // The trace program cannot open a bitmap without pixels: say so here.
  if (!state.rasterCancelRequested && (image.Width() <= 0 || image.Height() <= 0)) {
    std::fprintf(stderr, Tr("pixtra prepare: %s: das Bild hat keine Pixel (%d x %d)\n"), in.c_str(),
                 image.Width(), image.Height());
    return 1;
  }
  if (!state.rasterCancelRequested && WriteVectoriserBitmap(state, image, out)) return 0;
  if (state.rasterCancelRequested) {
    std::fprintf(stderr, Tr("pixtra prepare: abgebrochen, %s nicht geschrieben\n"), out.c_str());
    return 130;
  }
  return 1;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  struct Arguments {
    std::string in, out;
    ImportOptions options;
  };
  auto a = std::make_shared<Arguments>();
  app.add_option("IN", a->in, Tr("eine Raster- oder Bilddatei"))->required();
  app.add_option("OUT", a->out, Tr("die Datei, die geschrieben wird"))->required();
  pixtra::cli::AddImportOptions(app, a->options);
  return [a] { return Run(a->in, a->out, a->options); };
}

const pixtra::cli::Registration reg{
    "prepare", "IN OUT",
    N_("schreibt eine Rasterdatei als Eingabebitmap des Vektorisierers (Format von trace.bmp)"),
    Setup};

}  // namespace
