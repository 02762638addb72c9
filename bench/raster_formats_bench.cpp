// Saving and loading the A4 page of filled shapes at 300 dpi (2480 x 3508) in
// every raster format, through the dispatcher as the program does it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "a4_page.h"
#include "raster/raster_file.h"

namespace {

using namespace pixtra::raster;

// Times saving and loading one page per raster format, with the file extension as the only format
// choice passed along. Both benchmarks build their path from that extension inside one per-process
// temporary directory, which main deletes after the last run.
const RasterImage& Page() { return pixtra::bench::A4ShapesImage(); }

std::string PagePath(const char* extension) {
  // Initialised on the first call only, so later calls reuse the directory; the process id keeps
  // concurrent runs apart.
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("pixtra-raster-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return (dir / (std::string("page.") + extension)).string();
}

// SkipWithError does not leave the benchmark function, so callers must return right after this.
void Fail(benchmark::State& st, const RasterState& raster) {
  st.SkipWithError(raster.lastRasterMessage.c_str());
}

void BM_Save(benchmark::State& st, const char* extension) {
  const RasterImage& page = Page();
  const std::string path = PagePath(extension);
  for (auto _ : st) {
    RasterState raster;
    if (!SaveImageFile(raster, page, path)) return Fail(st, raster);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) *
                       static_cast<int64_t>(page.bitmap.size()));
}

void BM_Load(benchmark::State& st, const char* extension) {
  const std::string path = PagePath(extension);
  RasterState raster;
  // Writes its own input before timing starts, so a filter that selects only the load benchmarks
  // still works.
  if (!SaveImageFile(raster, Page(), path)) return Fail(st, raster);
  st.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(path)) / 1000.0;
  for (auto _ : st) {
    RasterImage image;
    if (!LoadImageFile(raster, image, path)) return Fail(st, raster);
    benchmark::DoNotOptimize(image.bitmap.data());
  }
  // Counts bitmap bytes rather than file bytes, so rates stay comparable between formats whatever
  // their file sizes.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) *
                       static_cast<int64_t>(Page().bitmap.size()));
}

// PIXTRA_FORMAT(bmp) registers BM_Save/bmp and BM_Load/bmp, each receiving "bmp" as its extension.
#define PIXTRA_FORMAT(ext)                                              \
  BENCHMARK_CAPTURE(BM_Save, ext, #ext)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_Load, ext, #ext)->Unit(benchmark::kMillisecond)

PIXTRA_FORMAT(bmp);
PIXTRA_FORMAT(tif);
PIXTRA_FORMAT(pcx);
PIXTRA_FORMAT(img);
PIXTRA_FORMAT(pbm);
PIXTRA_FORMAT(ras);
PIXTRA_FORMAT(dat);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(std::filesystem::path(PagePath("bmp")).parent_path());
  return 0;
}
