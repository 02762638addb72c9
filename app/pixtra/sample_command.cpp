/*
 * Writes one of the built-in drawings, chosen by name, to a PBM file. Setup binds the two
 * arguments and hands back a function that calls Run once they are parsed. Run looks the drawing
 * up and checks the output's extension before it writes, so a wrong call (status 2) leaves the
 * output path untouched; a failed write gives 1.
 */
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/sample_drawings.h"
#include "command.h"
#include "front_ends.h"
#include "messages.h"

namespace {

using pixtra::cli::Tr;

// Each name gets a leading blank, so the list can follow a colon directly, in the help text as
// well as in the error message.
std::string KindList() {
  std::string list;
  for (const std::string& name : pixtra::sample::SampleNames()) list += " " + name;
  return list;
}

int Run(const std::string& kind, const std::string& out) {
  std::optional<pixtra::sample::SampleCanvas> canvas = pixtra::sample::SampleByName(kind);
  if (!canvas) {
    std::fprintf(stderr, Tr("pixtra sample: unbekannte Zeichnung '%s'\n  KIND:%s\n"), kind.c_str(),
                 KindList().c_str());
    return 2;
  }
  // PBM data under another format's name would be read as that format.
  std::string extension = std::filesystem::path(out).extension().string();
  // tolower needs a value in the range of unsigned char; a plain char from a UTF-8 name may be
  // negative. Lower case lets OUT.PBM pass.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A name without an extension is accepted, as it claims no other format.
  if (!extension.empty() && extension != ".pbm" && extension != ".pnm") {
    std::fprintf(stderr,
                 Tr("pixtra sample: %s: schreibt nur PBM (.pbm); andere Formate mit 'pixtra raster "
                    "DATEI.pbm %s'\n"),
                 out.c_str(), out.c_str());
    return 2;
  }
  pixtra::sample::WriteResult written = pixtra::sample::WritePbm(*canvas, out);
  if (!written.ok) {
    std::fprintf(stderr, "pixtra sample: %s\n", pixtra::cli::TrMessage(written.message).c_str());
    return 1;
  }
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  // The pair is filled at parsing, after Setup has returned; the captured pointer keeps it alive
  // for Run.
  auto a = std::make_shared<std::pair<std::string, std::string>>();
  app.add_option("KIND", a->first, Tr("die Zeichnung:") + KindList())->required();
  app.add_option("OUT", a->second, Tr("die PBM-Datei, die geschrieben wird"))->required();
  return [a] { return Run(a->first, a->second); };
}

const pixtra::cli::Registration reg{
    "sample", "KIND OUT.pbm", N_("schreibt eine der mitgelieferten Testzeichnungen als PBM-Datei"),
    Setup};

}  // namespace
