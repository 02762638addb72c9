#include <cstdio>

#include "app/sample_drawings.h"
#include "command.h"

namespace {

void PrintKinds(FILE* out) {
  std::fprintf(out, "usage: pixtra sample KIND OUT.pbm\n\nKIND is one of:\n");
  for (const std::string& name : pixtra::sample::SampleNames())
    std::fprintf(out, "  %s\n", name.c_str());
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintKinds(stdout);
    return 0;
  }
  if (args.size() != 2) {
    PrintKinds(stderr);
    return 2;
  }
  std::optional<pixtra::sample::SampleCanvas> canvas = pixtra::sample::SampleByName(args[0]);
  if (!canvas) {
    std::fprintf(stderr, "pixtra sample: unbekannte Zeichnung '%s'\n", args[0].c_str());
    PrintKinds(stderr);
    return 2;
  }
  pixtra::sample::WriteResult written = pixtra::sample::WritePbm(*canvas, args[1]);
  if (!written.ok) {
    std::fprintf(stderr, "pixtra sample: %s\n", written.message.c_str());
    return 1;
  }
  return 0;
}

const pixtra::cli::Registration reg{"sample", "KIND OUT.pbm",
                                    "writes one of the bundled test drawings as a PBM file", Run};

}  // namespace
