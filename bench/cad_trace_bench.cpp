// A centre-line run over the A4 page at 300 dpi (2480 x 3508) of one-pixel
// line art with the default options: options file, input bitmap through the
// row cache, tracing, fitting and the VAF file, as RunVectoriser does it.
// The run marks the input bitmap, so it is rewritten (untimed) before each run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/sample_drawings.h"
#include "raster/vectoriser_bitmap.h"
#include "vectoriser/engine_state.h"
#include "vectoriser/vectoriser_run.h"

namespace {

using namespace pixtra::vectoriser;

// The canvas as the 2-bit input bitmap the preparation writes.
std::vector<uint8_t> InputBitmap(const pixtra::sample::SampleCanvas& canvas) {
  const uint32_t width = uint32_t(canvas.width), height = uint32_t(canvas.height);
  const auto header = pixtra::raster::VectoriserBitmapHeader(width, height);
  const uint32_t rowBytes = pixtra::raster::VectoriserRowBytes(width);
  std::vector<uint8_t> bytes(header.begin(), header.end());
  std::vector<uint8_t> packed((width + 7) / 8);
  std::vector<uint8_t> row(std::max<size_t>(rowBytes, 2 * packed.size()), 0x55);
  for (int fileRow = 0; fileRow < canvas.height; ++fileRow) {
    const int y = canvas.height - 1 - fileRow;
    std::fill(packed.begin(), packed.end(), 0xff);  // 1 = paper, padding too
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.At(x, y)) packed[size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
    }
    pixtra::raster::SpreadBits(packed, row.data());
    bytes.insert(bytes.end(), row.begin(), row.begin() + rowBytes);
  }
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BM_CentreLineRunA4(benchmark::State& state) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("pixtra-cad-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const VectoriserPaths paths = MakeVectoriserPaths(dir);
  const std::vector<uint8_t> bitmap = InputBitmap(pixtra::sample::A4LineArt());
  // The options as the dialogs write them with their start values.
  {
    std::ofstream opt(paths.options);
    opt << "CONICON   YES\nCONICBUILD   YES\nSMOOTHANGLE  1\nOPT_LONGSSSLONG   YES\n"
           "OPT_BIGSMALLBIG   YES\nOPT_RULE7SMOOTH   YES\nOPT_PULLONLINE   YES\n"
           "OPT_ONLYBEZIERS   NO\nOPT_DTP_VEK   NO\nOPT_CRITICAL   YES\nCONICANGLE 46\n"
           "LAMBDACORRECT 40\nLENFACTOR 25\nLAMBDAANGLE 4.300000\n"
           "OPT_BEZIERGENAUIGKEIT 1.500000\nOPT_LINIENBEDINGUNG 2.000000\n";
  }
  SilentFrontEnd frontEnd;
  RunCounters counters;
  for (auto _ : state) {
    state.PauseTiming();
    WriteFile(paths.image, bitmap);
    state.ResumeTiming();
    EngineState engine;
    const RunOutcome outcome = RunVectoriser(engine, paths, frontEnd);
    if (outcome.fatal) {
      state.SkipWithError(outcome.message.c_str());
      break;
    }
    counters = engine.vaf.counters();
  }
  state.counters["lines"] = counters.lineCount;
  state.counters["arcs"] = counters.arcCount;
  state.counters["beziers"] = counters.bezierCount;
  state.counters["objects"] = counters.objectCount;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CentreLineRunA4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
