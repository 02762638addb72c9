// Converts a VAF file of a dense A4 page at 300 dpi (about 300000 records:
// a grid of small traced-looking objects of lines, arcs and Bezier curves)
// into every target; the rate is MB of VAF input per second, reading and
// writing included, as the convert program does it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "convert/convert.h"

namespace {

using namespace pixtra::convert;

// Fills the page with 122 x 174 = 21228 cells of twelve segments each, 254736 in all. With x at 20
// to 2440, y at 20 to 3480 and a jitter of at most 2, every shape stays inside the page.
Drawing DenseA4() {
  Drawing d;
  d.width = 2480;
  d.height = 3508;
  constexpr int kCell = 20;
  // A fixed seed gives the same drawing in each run, so timings of different builds can be
  // compared.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> jitter(-2, 2);
  for (int y = kCell; y + kCell < d.height; y += kCell) {
    for (int x = kCell; x + kCell < d.width; x += kCell) {
      size_t first = d.segments.size();
      double x0 = x + jitter(rng), y0 = y + jitter(rng);
      // The outline runs a, b, c by lines, from c to e by the arc and back to a by the curve. Both
      // arc ends lie 6 from its centre, in line with the radius.
      Point a{x0, y0}, b{x0 + 12, y0}, c{x0 + 12, y0 + 12}, e{x0, y0 + 12};
      d.segments.push_back(LineSegment{a, b});
      d.segments.push_back(LineSegment{b, c});
      ArcSegment arc{{x0 + 6, y0 + 12}, 6, 180, 360, c, e};
      d.segments.push_back(arc);
      d.segments.push_back(BezierSegment{e, {x0 - 4, y0 + 8}, {x0 + 4, y0 + 4}, a});
      for (int k = 0; k < 8; ++k) {
        // Each short line ends one pixel in y away from where the next one begins, so the eight
        // stay separate segments instead of a joined path.
        Point p{x0 + 2 + k, y0 + 2 + (k % 3)}, q{x0 + 3 + k, y0 + 3 + ((k + 1) % 3)};
        d.segments.push_back(LineSegment{p, q});
      }
      // An object is a half-open range of segment indices: the first cell holds 0 to 12, the next
      // 12 to 24.
      d.objects.push_back({first, d.segments.size()});
    }
  }
  return d;
}

// Writes the page once and keeps its bytes in memory, so the benchmarks parse without reading the
// disk. The directory also receives the converted files and goes away with the object.
struct Page {
  std::filesystem::path dir;
  std::vector<uint8_t> vaf;
  Page() {
    dir = std::filesystem::temp_directory_path() /
          ("pixtra-convert-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WriteDrawing('V', DenseA4(), {}, dir / "page.vaf");
    std::ifstream in(dir / "page.vaf", std::ios::binary);
    vaf.assign(std::istreambuf_iterator<char>(in), {});
  }
  ~Page() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Built on first use, which both benchmarks do before their timed loop, and destroyed at program
// exit.
const Page& ThePage() {
  static Page page;
  return page;
}

// The target letter serves as format code and as file extension, so each target writes its own
// file.
void BM_Convert(benchmark::State& state, char target) {
  const Page& page = ThePage();
  ConvertSettings settings;
  std::filesystem::path out = page.dir / (std::string("out.") + target);
  std::error_code ec;
  for (auto _ : state) {
    // The convert program always writes a new temporary file; truncating
    // the last round's output would add the file system's freeing of it.
    state.PauseTiming();
    std::filesystem::remove(out, ec);
    state.ResumeTiming();
    Result<Drawing> d = ReadDrawing('V', page.vaf, settings);
    // A failed read passes its status on, so one check covers both halves.
    Status s = d.ok() ? WriteDrawing(target, d.value(), settings, out) : d.status();
    if (!s.ok()) {
      state.SkipWithError(s.message().c_str());
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.vaf.size()));
  // Derived from the input size at 11 bytes a record, not counted while reading.
  state.counters["records"] = double(page.vaf.size() / 11);
  // The last round's output is still there, because removal happens at the start of a round.
  state.counters["output_MB"] = double(std::filesystem::file_size(out, ec)) / 1e6;
}

void BM_ReadOnly(benchmark::State& state) {
  const Page& page = ThePage();
  // DoNotOptimize keeps the otherwise unused result from being dropped; destroying the drawing is
  // part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(ReadDrawing('V', page.vaf, {}));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.vaf.size()));
}

}  // namespace

// Elapsed time is used for the rates, as waiting for the file system does not show in CPU time.
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, V, 'V')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, G, 'G')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, W, 'W')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, P, 'P')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, D, 'D')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, E, 'E')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, R, 'R')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, B, 'B')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, S, 'S')->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, F, 'F')->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
