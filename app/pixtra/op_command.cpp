// pixtra op NAME IN OUT: one of the nine raster operations on a raster file
// of any supported format; the result goes to OUT (format by extension).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "command.h"
#include "front_ends.h"
#include "image_input.h"
#include "messages.h"
#include "raster/raster_file.h"
#include "raster/raster_operation.h"
#include "raster/raster_sniff.h"
#include "raster/terminal_front_end.h"

namespace {

using pixtra::cli::Tr;

using namespace pixtra::raster;

struct OpName {
  const char* name;
  RasterOp op;
};

// ParseOp and OpList both walk this table, so a new row is accepted and listed at once; the names
// in the summary of the registration below are written out by hand and have to be kept in step.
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
  // A single digit passes as its own value without a look at the table, so "3" gives 3; "0", "10"
  // and the empty text give nothing.
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') return text[0] - '0';
  return std::nullopt;
}

// Each entry begins with its own space, so callers can put the list straight after a colon.
std::string OpList() {
  std::string list;
  for (const OpName& entry : kOpNames) {
    list += std::string(" ") + entry.name + " (" + std::to_string(static_cast<int>(entry.op)) + ")";
  }
  return list;
}

// 130 is 128 plus the number of SIGINT, the status shells report for a program ended by Ctrl-C.
int Cancelled(const std::string& out) {
  std::fprintf(stderr, Tr("pixtra op: abgebrochen, %s nicht geschrieben\n"), out.c_str());
  return 130;
}

int Run(const std::string& name, const std::string& in, const std::string& out,
        const ImportOptions& options, SaveFormat format) {
  // The name is checked before the image is loaded, so a misspelt operation costs no import.
  const std::optional<int> op = ParseOp(name);
  if (!op) {
    std::fprintf(stderr, Tr("pixtra op: unbekannte Rasteroperation '%s'\n  NAME:%s\n"),
                 name.c_str(), OpList().c_str());
    return 2;
  }
  RasterState state;
  // Keeps a reference to `state`, so it is declared after it and destroyed before it.
  pixtra::cli::RasterTerminal frontEnd(state, in);
  RasterImage image;
  if (!pixtra::cli::LoadInputImage(state, image, in, options, in)) return 1;
  if (state.rasterCancelRequested) return Cancelled(out);
  // Nothing shows the image while the operation runs.
  if (!RunRasterOperationWithWait(*op, image, state, {.inPlace = true})) return 1;
  // Ctrl-C keeps the rows done so far in memory; a half-done result is not saved.
  if (state.rasterCancelRequested) return Cancelled(out);
  // Saving can be cut short too; the flag tells that case, status 130, from a failed write, status
  // 1.
  if (!SaveExportImage(state, image, out, format)) {
    return state.rasterCancelRequested ? Cancelled(out) : 1;
  }
  std::fprintf(stderr, Tr("%s: %d Durchläufe\n"), Tr(state.rasterOp.operationName).c_str(),
               state.rasterOp.passCounter);
  return 0;
}

struct Arguments {
  std::string name, in, out;
  ImportOptions options;
  SaveFormat format = SaveFormat::kByExtension;
};

pixtra::cli::RunFn Setup(CLI::App& app) {
  // The options keep references into this block and fill them only when Main parses, after Setup
  // has returned; the pointer copied into the lambda keeps the block alive until Run has read it.
  auto a = std::make_shared<Arguments>();
  app.add_option("NAME", a->name, Tr("die Operation:") + OpList())->required();
  app.add_option("IN", a->in, Tr("eine Rasterdatei"))->required();
  app.add_option("OUT", a->out, Tr("die Datei, die geschrieben wird, ihr Format nach der Endung"))
      ->required();
  pixtra::cli::AddImportOptions(app, a->options);
  pixtra::cli::AddSaveOptions(app, a->format);
  return [a] { return Run(a->name, a->in, a->out, a->options, a->format); };
}

const pixtra::cli::Registration reg{
    "op", "NAME IN OUT",
    N_("Rasteroperation auf einer Rasterdatei: filter1 filter2 erode-dilate dilate-erode dilate "
       "erode contour skeleton thickness (oder 1-9)"),
    Setup};

}  // namespace
