// Outline mode over arbitrary small pixel patterns, marks 2 and 3 included (an
// input bitmap written back by an earlier run holds them): the run must end,
// and the VAF file must hold balanced objects whose counts match its records.
// Input: width and height (1 ... 64, one byte each), a flag byte (bit 0 the
// merge pass, bit 1 host mode), then the 2-bit pixels,
// four to a byte, row by row; missing pixels are background.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "trace_bitmap_bytes.h"
#include "vectoriser/engine_state.h"
#include "vectoriser/raster_row_source.h"
#include "vectoriser/trace_run.h"
#include "vectoriser/tracing_modes.h"
#include "vectoriser/vaf_reader.h"

namespace {

using namespace pixtra::vectoriser;

std::vector<uint8_t> Bitmap(const uint8_t* data, size_t size, int& width, int& height) {
  width = size > 0 ? 1 + data[0] % 64 : 1;
  height = size > 1 ? 1 + data[1] % 64 : 1;
  const uint32_t rowBytes = (uint32_t(width) * 2 + 7) / 8;
  const uint32_t stride = testing::TraceBitmapStride(width);
  std::vector<uint8_t> b = testing::TraceBitmapHeader(width, height);
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    const int y = height - 1 - fileRow;
    for (uint32_t i = 0; i < stride; ++i) {
      size_t at = 3 + size_t(y) * rowBytes + i;
      b.push_back(i < rowBytes && at < size ? data[at] : 0x55);
    }
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir = std::filesystem::temp_directory_path();
  static const std::string id = std::to_string(::getpid());
  static const std::filesystem::path bmp = dir / ("pixtra-fuzz-outline-" + id + ".bmp");
  static const std::filesystem::path vaf = dir / ("pixtra-fuzz-outline-" + id + ".vaf");

  int width = 0, height = 0;
  std::vector<uint8_t> bytes = Bitmap(data, size, width, height);
  std::FILE* f = std::fopen(bmp.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  EngineState engine;
  engine.options.opt_dtp_vek = true;
  SilentFrontEnd frontEnd;
  {
    RasterRowSource image;
    // A small budget keeps only a few rows in memory, so the tracer moves the window.
    if (image.Open(bmp, 64, &frontEnd) != 0 || !engine.vaf.Open(vaf)) return 0;
    pixtra::vectoriser::ShellValues shell;
    shell.packSegments = size > 2 ? data[2] & 1 : 0;
    shell.hostMode = size > 2 ? (data[2] >> 1) & 1 : 0;
    TraceRun run(engine, image, frontEnd, shell);
    ScanImage(run);
    engine.vaf.Close();
    image.Close(false);
  }

  VafReadResult r = ReadVafFile(vaf);
  if (!r.ok) std::abort();
  const VafDocument& d = r.document;
  bool open = false;
  for (const VafElement& e : d.elements) {
    if (std::holds_alternative<VafObjectBegin>(e)) {
      if (open) std::abort();
      open = true;
    } else if (std::holds_alternative<VafObjectEnd>(e)) {
      if (!open) std::abort();
      open = false;
    }
  }
  if (open) std::abort();
  for (uint8_t key : {kVafLine, kVafBezier, kVafObjectBegin})
    if (d.CountFor(key) != d.RecordsOf(key)) std::abort();

  std::error_code ec;
  std::filesystem::remove(bmp, ec);
  std::filesystem::remove(vaf, ec);
  return 0;
}
