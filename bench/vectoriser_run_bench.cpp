// Times of the vectoriser run on the A4 pages at 300 dpi (2480 x 3508): the run
// reads and marks its input bitmap through the 400000-byte row window, so the
// page (2.2 MB) moves the window about six times per pass.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sample_drawings.h"
#include "vectoriser/raster_row_source.h"
#include "vectoriser/vectoriser_run.h"

namespace {

using namespace pixtra::vectoriser;
namespace fs = std::filesystem;

fs::path BenchDir() {
  fs::path dir = fs::temp_directory_path() / ("pixtra-bench-run-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The canvas as a bottom-up 2-bit BMP: ink 0, paper 1.
std::string TraceBitmap(const pixtra::sample::SampleCanvas& c) {
  const uint32_t rowBytes = ((uint32_t(c.width) * 2 + 31) / 32) * 4;
  const uint32_t offset = 14 + 40 + 16;
  std::string b;
  auto u16 = [&](uint32_t v) {
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  b += "BM";
  u32(offset + rowBytes * c.height);
  u32(0);
  u32(offset);
  for (uint32_t v : {40u, uint32_t(c.width), uint32_t(c.height)}) u32(v);
  u16(1);
  u16(2);
  for (uint32_t v : {0u, rowBytes * c.height, 11811u, 11811u, 4u, 0u}) u32(v);
  for (uint32_t v : {0x000000u, 0xffffffu, 0x0000ffu, 0x00ff00u}) u32(v);
  for (int y = c.height - 1; y >= 0; --y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < c.width; ++x) {
      if (c.At(x, y) == 0) row[x / 4] = char(row[x / 4] | (1 << ((3 - x % 4) * 2)));
    }
    b += row;
  }
  return b;
}

const std::string& Page(bool shapes) {
  static const std::string lines = TraceBitmap(pixtra::sample::A4LineArt());
  static const std::string filled = TraceBitmap(pixtra::sample::A4Shapes());
  return shapes ? filled : lines;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// One whole run: options file, fresh bitmap (the run marks it), VAF file and log.
void BM_RunVectoriser(benchmark::State& state) {
  const bool outline = state.range(0) != 0;
  const fs::path dir = BenchDir();
  const VectoriserPaths paths = MakeVectoriserPaths(dir);
  WriteFile(paths.options, outline ? "OPT_DTP_VEK YES\n" : "OPT_DTP_VEK NO\n");
  EngineState engine;
  SilentFrontEnd frontEnd;
  for (auto _ : state) {
    state.PauseTiming();
    WriteFile(paths.image, Page(outline));
    state.ResumeTiming();
    RunOutcome outcome = RunVectoriser(engine, paths, frontEnd);
    if (outcome.fatal) state.SkipWithError(outcome.message.c_str());
  }
  state.counters["records"] =
      double(engine.vaf.counters().lineCount + engine.vaf.counters().bezierCount +
             engine.vaf.counters().arcCount);
  fs::remove_all(dir);
}
BENCHMARK(BM_RunVectoriser)->Arg(0)->Arg(1)->ArgNames({"outline"})->Unit(benchmark::kMillisecond);

// The row cache alone: every pixel of the page read, background skipped four at a time,
// as the scans do, top to bottom and then bottom to top (the window moves both ways).
void BM_RowCacheScan(benchmark::State& state) {
  const fs::path dir = BenchDir();
  const fs::path bmp = dir / "scan.bmp";
  WriteFile(bmp, Page(false));
  int64_t ink = 0;
  for (auto _ : state) {
    RasterRowSource source;
    if (source.Open(bmp, kRowCacheBudget, nullptr) != 0) state.SkipWithError("open");
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i <= source.lastRow(); ++i) {
        int y = pass == 0 ? i : source.lastRow() - i;
        for (int x = source.NextFree(y, 0); x <= source.lastColumn();
             x = source.NextFree(y, x + 1)) {
          ink += source.PixelAt(y, x) == 0;
        }
      }
    }
    source.Close(false);
  }
  benchmark::DoNotOptimize(ink);
  fs::remove_all(dir);
}
BENCHMARK(BM_RowCacheScan)->Unit(benchmark::kMillisecond);

// The VAF writer: 100000 lines through the 4000-byte buffer, then the patches.
void BM_VafWriter(benchmark::State& state) {
  const fs::path dir = BenchDir();
  VafWriter writer;
  for (auto _ : state) {
    writer.Open(dir / "bench.vaf");
    writer.ResetTotals();
    writer.WriteHeader(2480, 3508, 11811, 11811);
    for (uint8_t key : kVafCountKeys) writer.WriteCountRecord(key);
    for (int i = 0; i < 100000; ++i) writer.WriteLine(i % 2480, i % 3508, (i * 7) % 2480, 5);
    writer.FinishFile();
    writer.Close();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  fs::remove_all(dir);
}
BENCHMARK(BM_VafWriter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
