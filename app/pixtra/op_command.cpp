// pixtra op NAME IN OUT: one of the nine raster operations on a raster file
// of any supported format; the result goes to OUT (format by extension).

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "command.h"
#include "raster/raster_file.h"
#include "raster/raster_operation.h"
#include "raster/terminal_front_end.h"

namespace {

using namespace pixtra::raster;

struct OpName {
  const char* name;
  RasterOp op;
};

constexpr OpName kOpNames[] = {
    {"filter1", RasterOp::kFilter1},
    {"filter2", RasterOp::kFilter2},
    {"erode-dilate", RasterOp::kErodeDilate},
    {"dilate-erode", RasterOp::kDilateErode},
    {"dilate", RasterOp::kDilate},
    {"erode", RasterOp::kErode},
    {"contour", RasterOp::kContour},
    {"skeleton", RasterOp::kSkeleton},
    {"thickness", RasterOp::kThicknessCheck},
};

// A name of the table or a number from 1 to 9.
std::optional<int> ParseOp(const std::string& text) {
  for (const OpName& entry : kOpNames) {
    if (text == entry.name) return static_cast<int>(entry.op);
  }
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') return text[0] - '0';
  return std::nullopt;
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: pixtra op NAME IN OUT\n  NAME:");
  for (const OpName& entry : kOpNames) {
    std::fprintf(out, " %s (%d)", entry.name, static_cast<int>(entry.op));
  }
  std::fprintf(out, "\n");
}

int Cancelled(const std::string& out) {
  std::fprintf(stderr, "pixtra op: abgebrochen, %s nicht geschrieben\n", out.c_str());
  return 130;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (args.size() != 3) {
    PrintUsage(stderr);
    return 2;
  }
  const std::optional<int> op = ParseOp(args[0]);
  if (!op) {
    std::fprintf(stderr, "pixtra op: unbekannte Rasteroperation '%s'\n", args[0].c_str());
    PrintUsage(stderr);
    return 2;
  }
  RasterState state;
  TerminalFrontEnd frontEnd(state);
  RasterImage image;
  if (!LoadImageFile(state, image, args[1])) return 1;
  if (state.rasterCancelRequested) return Cancelled(args[2]);
  if (!RunRasterOperationWithWait(*op, image, state)) return 1;
  // Ctrl-C keeps the rows done so far in memory; a half-done result is not saved.
  if (state.rasterCancelRequested) return Cancelled(args[2]);
  if (!SaveImageFile(state, image, args[2])) {
    return state.rasterCancelRequested ? Cancelled(args[2]) : 1;
  }
  std::fprintf(stderr, "%s: %d Durchläufe\n", state.rasterOp.operationName.c_str(),
               state.rasterOp.passCounter);
  return 0;
}

const pixtra::cli::Registration reg{
    "op", "NAME IN OUT",
    "raster operation on a raster file: filter1 filter2 erode-dilate dilate-erode dilate erode "
    "contour skeleton thickness (or 1-9)",
    Run};

}  // namespace
