// Raster operations on the A4 page at 300 dpi of filled shapes and thick
// lettering (the thinning input of the sample set), or on the raster file
// named by PIXTRA_BENCH_PAGE (any format the suite reads), so a comparison
// script can hand the same page to every contender.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/sample_drawings.h"
#include "raster/raster_file.h"
#include "raster/raster_operation.h"

namespace {

using namespace pixtra::raster;

// The page packed in the in-memory layout (even row stride, 0 = ink).
struct Page {
  std::vector<uint8_t> bits;
  std::size_t width = 0, height = 0, stride = 0;
};

Page PageFromFile(const char* path) {
  RasterState state;
  RasterImage image;
  Page p;
  if (!LoadImageFile(state, image, path)) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, state.lastRasterMessage.c_str());
    std::exit(1);
  }
  const RasterRows rows = RowsOf(image);
  p.width = rows.width;
  p.height = rows.height;
  p.stride = rows.bytesPerRow;
  p.bits.assign(image.bitmap.begin(), image.bitmap.begin() + p.stride * p.height);
  return p;
}

const Page& ShapesPage() {
  static const Page page = [] {
    if (const char* path = std::getenv("PIXTRA_BENCH_PAGE")) return PageFromFile(path);
    const pixtra::sample::SampleCanvas canvas = pixtra::sample::A4Shapes();
    Page p;
    p.width = static_cast<std::size_t>(canvas.width);
    p.height = static_cast<std::size_t>(canvas.height);
    p.stride = (p.width + 15) / 16 * 2;
    p.bits.assign(p.stride * p.height, 0xFF);
    for (std::size_t y = 0; y < p.height; ++y) {
      for (std::size_t x = 0; x < p.width; ++x) {
        if (canvas.ink[y * p.width + x]) p.bits[y * p.stride + x / 8] &= ~(0x80u >> (x % 8));
      }
    }
    return p;
  }();
  return page;
}

void RunOp(benchmark::State& bench, int op, RowLoop loop) {
  const Page& page = ShapesPage();
  std::vector<uint8_t> work(page.bits.size());
  RasterOpOptions options;
  options.loop = loop;
  int passes = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    std::memcpy(work.data(), page.bits.data(), work.size());
    bench.ResumeTiming();
    RasterState state;
    RunRasterOperation(op, RasterRows{work.data(), page.width, page.height, page.stride}, state,
                       options);
    passes = state.rasterOp.passCounter;
  }
  bench.counters["passes"] = passes;
  bench.counters["pixels"] = static_cast<double>(page.width * page.height);
}

void BM_Op(benchmark::State& bench) {
  RunOp(bench, static_cast<int>(bench.range(0)), RowLoop::kFast);
}
BENCHMARK(BM_Op)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);

void BM_OpPerPixel(benchmark::State& bench) {
  RunOp(bench, static_cast<int>(bench.range(0)), RowLoop::kPerPixel);
}
BENCHMARK(BM_OpPerPixel)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
