// pixtra raster IN OUT: converts a raster file into another format, chosen
// by the extensions (BMP, TIF, PCX, IMG/GEM, PBM, RAS, DAT/SKL).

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

namespace {

using pixtra::cli::Tr;

using namespace pixtra::raster;

// Loads the input, then saves it under the new name, and gives the exit status: 0 when written, 1
// when loading or saving failed, 130 when the user cancelled. A failed load returns 1 before the
// cancel flag is looked at.
int Run(const std::string& in, const std::string& out, const ImportOptions& options,
        SaveFormat format) {
  RasterState state;
  pixtra::cli::RasterTerminal frontEnd(state, in);
  RasterImage image;
  if (!pixtra::cli::LoadInputImage(state, image, in, options, in)) return 1;
  // A load can succeed with the cancel flag already set, so the flag is tested before the output
  // is begun.
  if (state.rasterCancelRequested) {
    std::fprintf(stderr, Tr("pixtra raster: abgebrochen, %s nicht geschrieben\n"), out.c_str());
    return 130;
  }
  if (!SaveExportImage(state, image, out, format)) {
    // A save that returns false may be a cancel or a real failure; the flag tells them apart, so
    // that 130 and not 1 reaches the caller.
    if (state.rasterCancelRequested) {
      std::fprintf(stderr, Tr("pixtra raster: abgebrochen, %s nicht geschrieben\n"), out.c_str());
      return 130;
    }
    return 1;
  }
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  struct Arguments {
    std::string in, out;
    ImportOptions options;
    SaveFormat format = SaveFormat::kByExtension;
  };
  // The options bind to these fields by reference and are filled when the command line is parsed,
  // after Setup has returned. The shared pointer captured by the returned function keeps them
  // alive until Run reads them.
  auto a = std::make_shared<Arguments>();
  app.add_option("IN", a->in,
                 Tr("eine Raster- oder Bilddatei (TIFF, PNG, JPEG, PDF und die Formate der Suite)"))
      ->required();
  app.add_option("OUT", a->out,
                 Tr("die Datei, die geschrieben wird, ihr Format nach der Endung (auch PNG)"))
      ->required();
  pixtra::cli::AddImportOptions(app, a->options);
  pixtra::cli::AddSaveOptions(app, a->format);
  return [a] { return Run(a->in, a->out, a->options, a->format); };
}

const pixtra::cli::Registration reg{
    "raster", "IN OUT",
    N_("wandelt eine monochrome Rasterdatei nach der Endung um: BMP TIF PCX IMG GEM PBM RAS DAT "
       "SKL"),
    Setup};

}  // namespace
