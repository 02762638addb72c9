// The import layer on an A4 drawing at 300 dpi (2480 x 3508): reading G4
// TIFF and PNG from memory into the suite's image, and the thresholds and
// the skew search on the grey page.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "a4_page.h"
#include "raster/binarise.h"
#include "raster/image_import.h"

namespace {

using namespace pixtra::raster;

const RasterImage& Page() { return pixtra::bench::A4ShapesImage(); }

// The page as a grey scan: ink 40, paper 220, a little noise.
const GreyImage& GreyPage() {
  static const GreyImage grey = [] {
    const RasterImage& page = Page();
    GreyImage g;
    g.width = page.Width();
    g.height = page.Height();
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    uint32_t seed = 1;
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28) - 8;
        g.Row(y)[x] = static_cast<uint8_t>((page.IsBlack(x, y) ? 40 : 220) + noise);
      }
    }
    return g;
  }();
  return grey;
}

// The page written by our writer in `format`, as bytes.
std::vector<uint8_t> PageFile(SaveFormat format, const char* extension) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("pixtra-import-bench-" + std::to_string(getpid()) + "." + extension);
  RasterState state;
  if (!SaveExportImage(state, Page(), path.string(), format)) return {};
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  return bytes;
}

void BM_Import(benchmark::State& st, SaveFormat format, const char* extension) {
  const std::vector<uint8_t> file = PageFile(format, extension);
  for (auto _ : st) {
    RasterState state;
    RasterImage image;
    if (!ImportImageData(state, image, file, {})) {
      st.SkipWithError(state.lastRasterMessage.c_str());
      return;
    }
    benchmark::DoNotOptimize(image.bitmap.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK_CAPTURE(BM_Import, g4_tiff, SaveFormat::kTiffG4, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, png, SaveFormat::kByExtension, "png")->Unit(benchmark::kMillisecond);

// The target: histogram, Otsu and thresholding of the grey A4 page < 20 ms.
void BM_OtsuAndThreshold(benchmark::State& st) {
  const GreyImage& grey = GreyPage();
  for (auto _ : st) {
    RasterDesc desc;
    ThresholdGlobal(grey, OtsuThreshold(HistogramOf(grey)), desc);
    benchmark::DoNotOptimize(desc.bits.data());
  }
}
BENCHMARK(BM_OtsuAndThreshold)->Unit(benchmark::kMillisecond);

void BM_AdaptiveThreshold(benchmark::State& st) {
  const GreyImage& grey = GreyPage();
  for (auto _ : st) {
    RasterDesc desc;
    ThresholdAdaptive(grey, 25, desc);
    benchmark::DoNotOptimize(desc.bits.data());
  }
}
BENCHMARK(BM_AdaptiveThreshold)->Unit(benchmark::kMillisecond);

void BM_FindSkew(benchmark::State& st) {
  RasterDesc desc = DescFromImage(Page());
  desc.bits = Page().bitmap;
  for (auto _ : st) benchmark::DoNotOptimize(FindSkewDegrees(desc));
}
BENCHMARK(BM_FindSkew)->Unit(benchmark::kMillisecond);

// Straightening a grey scan: the turn of the whole page, bilinear.
void BM_RotateGrey(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    GreyImage grey = GreyPage();
    st.ResumeTiming();
    RotateGrey(grey, 2.0);
    benchmark::DoNotOptimize(grey.pixels.data());
  }
}
BENCHMARK(BM_RotateGrey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
