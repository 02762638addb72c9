#include <cstdio>
#include <memory>
#include <utility>

#include "app/sample_drawings.h"
#include "command.h"

namespace {

std::string KindList() {
  std::string list;
  for (const std::string& name : pixtra::sample::SampleNames()) list += " " + name;
  return list;
}

int Run(const std::string& kind, const std::string& out) {
  std::optional<pixtra::sample::SampleCanvas> canvas = pixtra::sample::SampleByName(kind);
  if (!canvas) {
    std::fprintf(stderr, "pixtra sample: unbekannte Zeichnung '%s'\n  KIND:%s\n", kind.c_str(),
                 KindList().c_str());
    return 2;
  }
  pixtra::sample::WriteResult written = pixtra::sample::WritePbm(*canvas, out);
  if (!written.ok) {
    std::fprintf(stderr, "pixtra sample: %s\n", written.message.c_str());
    return 1;
  }
  return 0;
}

pixtra::cli::RunFn Setup(CLI::App& app) {
  auto a = std::make_shared<std::pair<std::string, std::string>>();
  app.add_option("KIND", a->first, "the drawing:" + KindList())->required();
  app.add_option("OUT", a->second, "the PBM file to write")->required();
  return [a] { return Run(a->first, a->second); };
}

const pixtra::cli::Registration reg{"sample", "KIND OUT.pbm",
                                    "writes one of the bundled test drawings as a PBM file", Setup};

}  // namespace
