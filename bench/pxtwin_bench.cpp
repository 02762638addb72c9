// pxtwin's speed: start to the first painted window, one paint of the raster
// view at 1:1 and in fill mode, and a scroll from the top to the bottom of an
// A4 page at 600 dpi (4960 x 7016), all on the offscreen platform.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/pxtwin.h"
#include "app/pxtwin_commands.h"
#include "app/sample_drawings.h"
#include "main_window.h"
#include "platform/program_start.h"
#include "platform/win/messages.h"
#include "raster/raster_operation.h"
#include "raster_view.h"
#include "wait_dialogs.h"

namespace {

using namespace pixtra;

// The A4 page of filled shapes at 300 dpi, every pixel doubled: 4960 x 7016.
const raster::RasterImage& Page600() {
  static const raster::RasterImage page = [] {
    sample::SampleCanvas canvas = sample::A4Shapes();
    raster::RasterImage image;
    raster::CreateBlankImage(image, canvas.width * 2, canvas.height * 2);
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        if (canvas.At(x / 2, y / 2)) image.SetPixel(x, y, true);
    return image;
  }();
  return page;
}

void StartToFirstPaint(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path home = fs::temp_directory_path() / ("pxtwin-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);  // the program's INI goes here, not to the user's
  platform::ProgramStart start;
  start.program = std::string(PIXTRA_BIN_DIR) + "/pxtwin";
  start.args = {"--skip-about", "--quit-after-first-paint"};
  start.noInput = true;
  start.outputFile = home / "output.txt";
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    platform::ProgramResult r = platform::RunProgram(start);
    auto t1 = std::chrono::steady_clock::now();
    if (!r.Succeeded()) {
      state.SkipWithError(("pxtwin failed: " + r.message).c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  fs::remove_all(home);
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A view of the page in a window of 1280 x 900.
struct ViewFixture {
  raster::RasterImage image = Page600();
  QWidget parent;
  pxtwin::RasterView view;
  explicit ViewFixture(int16_t zoom)
      : view(&parent, image, QRect(0, 0, 1280, 900), zoom, DisplaySettings{}) {
    parent.resize(1280, 900);
    parent.show();
    QCoreApplication::processEvents();
  }
  void Paint() {
    view.InvalidateAll();
    view.viewport()->repaint();
  }
};

void PaintView(benchmark::State& state, int16_t zoom) {
  ViewFixture f(zoom);
  for (auto _ : state) f.Paint();
  state.counters["pixels"] = f.view.viewport()->width() * f.view.viewport()->height();
}
BENCHMARK_CAPTURE(PaintView, one_to_one, int16_t{0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintView, fill, int16_t{128})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintView, quarter, int16_t{-4})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintView, doubled, int16_t{2})->Unit(benchmark::kMillisecond);

// The overlay of an A4 CAD result: 10 000 records (6000 short lines, 2000
// arcs, 2000 Beziers) spread over the page, drawn in both colour modes at
// 1:1 and in fill mode. The file is read at every paint, as the view does.
std::filesystem::path OverlayFile() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("pxtwin-bench-overlay-" + std::to_string(::getpid()) + ".vaf");
    std::vector<uint8_t> bytes;
    auto record = [&](uint8_t type, std::initializer_list<int> words) {
      bytes.push_back(type);
      bytes.push_back(static_cast<uint8_t>(words.size() * 2));
      bytes.push_back(0);
      for (int w : words) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
      }
    };
    const int w = Page600().Width(), h = Page600().Height();
    for (int i = 0; i < 10000; ++i) {
      int x = (i * 7919) % (w - 120) + 20, y = (i * 104729) % (h - 120) + 20;
      if (i % 5 < 3) {
        record(2, {x, y, x + 60, y + (i % 40)});
      } else if (i % 5 == 3) {
        record(4, {x, y + 30, x + 60, y + 30, x + 30, y + 30, 30, 30, 1800, 0});
      } else {
        record(6, {x, y, x + 80, y, x + 20, y + 40, x + 60, y + 40});
      }
    }
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }();
  return path;
}

void PaintOverlay(benchmark::State& state, int16_t zoom, int16_t colourMode) {
  ViewFixture f(zoom);
  f.image.vectorFile = OverlayFile().string();
  DisplaySettings d;
  d.colourMode = colourMode;
  f.view.SetDisplay(d);
  for (auto _ : state) f.Paint();
  state.counters["records"] = 10000;
}
BENCHMARK_CAPTURE(PaintOverlay, one_to_one_nodes, int16_t{0}, int16_t{0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintOverlay, fill_nodes, int16_t{128}, int16_t{0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintOverlay, one_to_one_colours, int16_t{0}, int16_t{1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintOverlay, fill_colours, int16_t{128}, int16_t{1})
    ->Unit(benchmark::kMillisecond);

// The A4 line-art page at 300 dpi vectorised from the dialog (CAD, preset
// "normal": skeleton, input bitmap, engine run), against `pixtra vectorise`
// on the same page to a VAF file, which takes the same road as a program of
// its own. Both include loading the page.
std::filesystem::path A4LineArtFile() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() /
             ("pxtwin-bench-a4-" + std::to_string(::getpid()) + ".pbm");
    sample::WritePbm(sample::A4LineArt(), p);
    return p;
  }();
  return path;
}

void VectoriseFromDialog(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path home = fs::temp_directory_path() / ("pxtwin-bench-v-" + std::to_string(::getpid()));
  fs::create_directories(home);
  win::SetAnswerScript(true);
  pxtwin::PxtwinStart start;
  start.programPath = std::string(PIXTRA_BIN_DIR) + "/pxtwin";
  start.libraryDir = PIXTRA_BIN_DIR;
  start.configDir = (home / "config").string();
  start.runtimeDir = home.string();
  start.skipAbout = true;
  auto app = pxtwin::Pxtwin::Start(start);
  if (!app) {
    state.SkipWithError("pxtwin did not start");
    return;
  }
  QCoreApplication::processEvents();
  double loadSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    win::PushAnswer({"OpenFile", win::IDOK, A4LineArtFile().string()});
    app->Window().Command(shell::kCmdLoadRaster);
    QCoreApplication::processEvents();  // the new view's first paint
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    win::Answer go{"Dialog CT_VEKTOR", win::IDCANCEL, ""};
    go.steps = {{win::IDOK, std::nullopt}};
    win::PushAnswer(go);
    app->Window().Command(shell::kCmdVectorise);
    QCoreApplication::processEvents();  // the paint with the overlay
  }
  state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000 / 5);
  app->Finish();
  app.reset();
  win::SetAnswerScript(false);
  fs::remove_all(home);
}
BENCHMARK(VectoriseFromDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PixtraVectorise(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path out = fs::temp_directory_path() / ("pxtwin-bench-a4-" + std::to_string(::getpid()));
  fs::create_directories(out);
  platform::ProgramStart start;
  start.program = std::string(PIXTRA_BIN_DIR) + "/pixtra";
  start.args = {"vectorise", "--quiet", A4LineArtFile().string(), (out / "a4.vaf").string()};
  start.noInput = true;
  start.outputFile = out / "output.txt";
  for (auto _ : state) {
    platform::ProgramResult r = platform::RunProgram(start);
    if (!r.Succeeded()) {
      state.SkipWithError(("pixtra failed: " + r.message).c_str());
      break;
    }
  }
  fs::remove_all(out);
}
BENCHMARK(PixtraVectorise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Top to bottom at 1:1 in steps of 48 lines (a mouse wheel's three notches
// of a fast scroll), each step painted.
void FullScroll(benchmark::State& state) {
  ViewFixture f(0);
  QScrollBar* bar = f.view.verticalScrollBar();
  int steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (int y = 0; y <= bar->maximum(); y += 48, ++steps) {
      bar->setValue(y);
      f.view.viewport()->repaint();
    }
  }
  state.counters["steps"] = steps;
  // Seconds per step (the inverse of steps per second).
  state.counters["per_step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FullScroll)->Unit(benchmark::kMillisecond)->Iterations(3);

// Dilate on the page under RASTERWAIT, pumping the messages once per row as
// the program does, against the same run with no front end: the cost of
// keeping the window alive.
void DilateUnderRasterWait(benchmark::State& state, bool withFrontEnd) {
  raster::RasterImage image = Page600();
  raster::RasterState raster;
  std::unique_ptr<pxtwin::QtFrontEnd> frontEnd;
  QWidget mainWindow;
  win::ModuleResources resources(pxtwin::ProgramResources());
  if (withFrontEnd) {
    frontEnd = std::make_unique<pxtwin::QtFrontEnd>(raster, resources);
    frontEnd->SetMainWindow(&mainWindow);
  }
  for (auto _ : state) {
    state.PauseTiming();
    image = Page600();  // every run on the same page
    state.ResumeTiming();
    raster::RunRasterOperationWithWait(5, image, raster);
  }
}
BENCHMARK_CAPTURE(DilateUnderRasterWait, pumped, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DilateUnderRasterWait, no_front_end, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
