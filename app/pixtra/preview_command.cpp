// pixtra preview IN VECTORS OUT.png: the vectors of a VAF file drawn over the
// greyed scan they came from, to look at a result.

#include <cstdio>
#include <memory>

#include "command.h"
#include "front_ends.h"
#include "image_input.h"
#include "messages.h"
#include "preview.h"

namespace {

using pixtra::cli::Tr;

struct Arguments {
  std::string scan, vectors, out;
  pixtra::cli::PreviewOptions options;
  pixtra::raster::ImportOptions import;
};

// The scan is loaded first because its size becomes the picture's. The reader's message is
// translated here by TrMessage, whereas WritePng hands back its text already passed through Tr.
int Run(const Arguments& a) {
  pixtra::raster::RasterState state;
  pixtra::cli::RasterTerminal frontEnd(state, a.scan);
  pixtra::raster::RasterImage image;
  if (!pixtra::cli::LoadInputImage(state, image, a.scan, a.import, a.scan)) return 1;
  pixtra::vectoriser::VafReadResult vectors = pixtra::vectoriser::ReadVafFile(a.vectors);
  if (!vectors.ok) {
    std::fprintf(stderr, "pixtra preview: %s\n", pixtra::cli::TrMessage(vectors.message).c_str());
    return 1;
  }
  std::string message;
  if (!pixtra::cli::WritePng(pixtra::cli::DrawPreview(image, vectors.document, a.options), a.out,
                             message)) {
    std::fprintf(stderr, "pixtra preview: %s\n", message.c_str());
    return 1;
  }
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  // The options write into this object while the command line is parsed, after Setup has ended.
  // The returned function and the --no-raster callback share it and keep it alive.
  auto a = std::make_shared<Arguments>();
  app.add_option("IN", a->scan, Tr("die Rasterdatei, aus der die Vektoren stammen"))->required();
  app.add_option("VECTORS", a->vectors, Tr("die VAF-Datei"))->required();
  app.add_option("OUT", a->out, Tr("das PNG-Bild, das geschrieben wird"))->required();
  app.add_flag("--nodes", a->options.nodes,
               Tr("alles rot, mit Knotenmarken an Anfang und Ende jedes Elements (sonst Linien "
                  "rot, Bezierkurven blau, Bögen grün)"));
  // showRaster starts as true and the flag has to clear it, hence a callback; nodes starts as
  // false and can be bound directly.
  app.add_flag_callback(
      "--no-raster", [a] { a->options.showRaster = false; },
      Tr("weiß statt der grauen Rasterdaten unter den Vektoren"));
  // The scan read as the vectorisation read it.
  pixtra::cli::AddImportOptions(app, a->import);
  return [a] { return Run(*a); };
}

// N_ keeps the German original as the catalogue key, since this static object is built before main
// can choose a language.
const pixtra::cli::Registration reg{
    "preview", "IN VECTORS OUT.png",
    N_("zeichnet die Vektoren einer VAF-Datei über die grau gezeigte Rasterdatei, als PNG-Bild"),
    Setup};

}  // namespace
