// One presenter frame (the shown page converted to 32-bit pixels and scaled
// as the window shows it) for VGA 640 × 480 and Hercules 720 × 348, and
// BuildFullView of the A4 line-art page at 300 dpi from the image work file;
// rotation by 90° and 30°, both mirrors and one thin pass over that page
// through the 35000-byte buffers.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/sample_drawings.h"
#include "editor/editor.h"
#include "editor/neighbourhood.h"
#include "pc/pc.h"
#include "pc/screen_image.h"

namespace {

using namespace pixtra;

// Writes a repeatable byte pattern over 32 KB of the frame's segment, so the conversion reads
// mixed pixels and not a blank screen. The shift term adds one more every 128 bytes; without it
// the pattern would repeat every 256. Byte 0 gets 0, byte 1 gets 131, byte 256 gets 2.
void FillPattern(pc::Pc& pc, const pc::DisplayFrame& f) {
  auto bytes = pc.memory.Span(f.segment, 0, 0x8000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
}

// Everything up to the loop is untimed set-up, so the measured time is ConvertScaled alone,
// writing into the same buffer each time.
void Frame(benchmark::State& state, pc::CardKind card, int scale) {
  pc::PcConfig config;
  config.card = card;
  pc::Pc pc(config);
  if (card == pc::CardKind::Hercules) {
    // On a Hercules card port 3BFh must first allow graphics, otherwise the graphics bit written
    // to the mode port 3B8h has no effect; 0Ah sets that bit and turns the video on.
    pc.Out(0x3BF, 3);
    pc.Out(0x3B8, 0x0A);
  } else {
    pc.video.SetMode(0x11);
  }
  // Taken after the mode is set, because the segment, the size and the scale factors below all
  // follow from this frame.
  const pc::DisplayFrame f = pc.video.Frame();
  FillPattern(pc, f);
  const pc::ScaleFactors s = pc::ScaleFor(f, scale);
  // The stride counts pixels, not bytes. A 640 x 480 frame with both factors at 2 needs 1280 x 960
  // = 1228800 elements.
  const int stride = f.width * s.x;
  std::vector<uint32_t> out(static_cast<size_t>(stride) * f.height * s.y);
  for (auto _ : state) {
    pc::ConvertScaled(pc.memory, f, s, out.data(), stride);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["out_pixels"] = static_cast<double>(out.size());
}

void BM_FrameVga(benchmark::State& state) {
  Frame(state, pc::CardKind::Vga, static_cast<int>(state.range(0)));
}
void BM_FrameHercules(benchmark::State& state) {
  Frame(state, pc::CardKind::Hercules, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_FrameVga)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameHercules)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_BuildFullViewA4(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pixtra-pxt-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  pc::PcConfig config;
  config.drives = {{'C', dir}};
  pc::Pc pc(config);
  pc.SetEchoToHost(false);
  editor::Editor ed(pc);
  ed.Driver().Detect(3);
  ed.Driver().SetGraphicsMode();
  ed.Mouse().Reset();
  ed.Store().SetWorkFile("C:\\PXT$$$$1.PXT");
  const sample::SampleCanvas page = sample::A4LineArt();
  // The page is imported once, before the loop, so each iteration rebuilds the view from the same
  // stored image.
  ed.Store().ImportImage(static_cast<uint16_t>(page.width), static_cast<uint16_t>(page.height), 300,
                         300, [&](int y, uint8_t* row) {
                           for (int x = 0; x < page.width; ++x) {
                             // A set bit is paper and a cleared bit is ink, leftmost pixel in the
                             // top bit. Each byte is set to FFh at its first pixel, so old
                             // contents of the row don't matter and spare bits at the end stay
                             // paper. Ink at x = 10 clears 20h in byte 1, leaving DFh.
                             if (x % 8 == 0) row[x / 8] = 0xFF;
                             if (page.At(x, y))
                               row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
                           }
                         });
  for (auto _ : state) {
    ed.Store().BuildFullView();
    benchmark::DoNotOptimize(ed.Store().FullView().data());
  }
  state.counters["scale"] = ed.Store().Scale();
  // The editor is closed before its directory is deleted, as drive C, which holds the work file,
  // lies there.
  ed.ExitProcedure();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BuildFullViewA4)->Unit(benchmark::kMillisecond);

// The A4 page as the editor's current image, for the image commands.
struct A4Editor {
  // Members are initialised in this order: pc needs dir, ed needs pc, and page must be ready
  // before the constructor body calls Reload. Reordering them would break the set-up.
  std::filesystem::path dir;
  pc::Pc pc;
  editor::Editor ed;
  sample::SampleCanvas page = sample::A4LineArt();
  static pc::PcConfig Config(const std::filesystem::path& d) {
    pc::PcConfig c;
    c.drives = {{'C', d}};
    return c;
  }
  A4Editor()
      : dir(std::filesystem::temp_directory_path() /
            ("pixtra-pxt-edit-bench-" + std::to_string(::getpid()))),
        pc((std::filesystem::create_directories(dir), Config(dir))),
        ed(pc) {
    pc.SetEchoToHost(false);
    ed.Driver().Detect(3);
    ed.Driver().SetGraphicsMode();
    ed.Mouse().Reset();
    ed.Store().SetWorkFile("C:\\PXT$$$$1.PXT");
    ed.Editing().SetScratchFile("C:\\PXT$$$$2.PXT");
    Reload();
  }
  ~A4Editor() {
    ed.ExitProcedure();
    std::filesystem::remove_all(dir);
  }
  // Imports the page again over the current image, undoing what an earlier pass did to it.
  void Reload() {
    ed.Store().ImportImage(static_cast<uint16_t>(page.width), static_cast<uint16_t>(page.height),
                           300, 300, [&](int y, uint8_t* row) {
                             for (int x = 0; x < page.width; ++x) {
                               if (x % 8 == 0) row[x / 8] = 0xFF;
                               if (page.At(x, y))
                                 row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
                             }
                           });
  }
};

// Each turn starts from a fresh page, reloaded off the clock; otherwise the turns would add up and
// later iterations would measure a different image.
void BM_RotateA4(benchmark::State& state) {
  A4Editor a;
  for (auto _ : state) {
    state.PauseTiming();
    a.Reload();
    state.ResumeTiming();
    if (!a.ed.Editing().RotatePass(static_cast<int>(state.range(0))))
      state.SkipWithError("rotation failed");
  }
  state.counters["width"] = a.ed.Store().Metrics().width;
}
BENCHMARK(BM_RotateA4)->Arg(90)->Arg(30)->Unit(benchmark::kMillisecond);

// No reload is needed here: a second mirror about the same axis undoes the first, so the passes
// alternate between two images of equal size and ink.
void BM_MirrorA4(benchmark::State& state) {
  A4Editor a;
  for (auto _ : state) {
    const bool ok = state.range(0) ? a.ed.Editing().MirrorXPass() : a.ed.Editing().MirrorYPass();
    if (!ok) state.SkipWithError("mirror failed");
  }
}
// 0: about the Y axis (columns), 1: about the X axis (rows).
BENCHMARK(BM_MirrorA4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Thinning takes ink away, so the page is reloaded off the clock before each pass to give every
// iteration the same work.
void BM_ThinPassA4(benchmark::State& state) {
  A4Editor a;
  const editor::ImageMetrics& m = a.ed.Store().Metrics();
  for (auto _ : state) {
    state.PauseTiming();
    a.Reload();
    state.ResumeTiming();
    if (!editor::NeighbourhoodPass(editor::NeighbourhoodType::Thin, a.pc.dos, a.ed.Store(),
                                   {0, 0, m.width - 1, m.height - 1}, {}))
      state.SkipWithError("thin failed");
  }
}
BENCHMARK(BM_ThinPassA4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
