// Whole pages and random images traced in both modes through every way the row
// cache can hold the bitmap: the VAF files and the marks left in the bitmap must
// be the same bytes, whether the image is held whole, in a window of a few rows,
// or in the 400000-byte window reloaded whole at every move.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/sample_drawings.h"
#include "trace_bitmap_fixture.h"

namespace pixtra::vectoriser {
namespace {

namespace sample = pixtra::sample;

struct Page {
  std::string name;
  sample::SampleCanvas canvas;
  bool centreLines = true;  // false: too thick for a quick centre-line run
};

// Ink blobs of random sizes on paper, with single dots between them.
sample::SampleCanvas RandomImage(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  sample::SampleCanvas c(width, height);
  for (int i = 0; i < width * height / 400; ++i) {
    const int x = int(random() % unsigned(width)), y = int(random() % unsigned(height));
    const int w = 1 + int(random() % 24), h = 1 + int(random() % 24);
    sample::FillRectangle(c, x, y, x + w, y + h, random() % 4 != 0);
  }
  for (int i = 0; i < width * height / 50; ++i) {
    c.Set(int(random() % unsigned(width)), int(random() % unsigned(height)));
  }
  return c;
}

struct CacheForm {
  const char* name;
  RowCacheSettings settings;
  bool inMemory = false;  // the bitmap's bytes in memory, marked in place
};

struct Traced {
  std::vector<uint8_t> vaf;
  std::vector<uint8_t> image;
  uint64_t rowsRead = 0;
};

Traced TraceThrough(const std::filesystem::path& bmp, const std::vector<uint8_t>& input,
                    bool outlines, const CacheForm& form) {
  const auto vafPath = testing::TempPath("forms.vaf");
  testing::WriteBytes(bmp, input);
  std::vector<uint8_t> memory = input;
  EngineState engine;
  engine.options.opt_dtp_vek = outlines;
  SilentFrontEnd frontEnd;
  Traced traced;
  {
    RasterRowSource image;
    const int opened = form.inMemory ? image.OpenInMemory(memory, &frontEnd)
                                     : image.Open(bmp, form.settings, &frontEnd);
    if (opened != 0) return traced;
    if (!engine.vaf.Open(vafPath)) return traced;
    TraceRun run(engine, image, frontEnd, ShellValues{});
    ScanImage(run);
    engine.vaf.Close();
    traced.rowsRead = image.rowsRead();
    image.Close(true);
  }
  traced.vaf = testsupport::ReadBytes(vafPath);
  traced.image = form.inMemory ? memory : testsupport::ReadBytes(bmp);
  return traced;
}

TEST(RowCacheForms, EveryFormGivesTheSameVafFileAndMarks) {
  std::vector<Page> pages = {{"a4-lines", sample::A4LineArt()},
                             {"a4-shapes", sample::A4Shapes(), false},
                             {"drawing", sample::SampleDrawing()},
                             {"random-1", RandomImage(1100, 900, 1)},
                             {"random-2", RandomImage(333, 2100, 2)}};
  const CacheForm forms[] = {
      {"previous: 400000-byte window reloaded whole",
       {kRowCacheBudget, 0, /*reloadWholeWindow=*/true}},
      {"whole image", {kRowCacheBudget, ~uint64_t{0}, false}},
      {"400000-byte window", {kRowCacheBudget, 0, false}},
      {"window of 40 rows", {0, 0, false}},  // budget set per page below
      {"whole image in memory", {kRowCacheBudget, 0, false}, true},
  };
  const auto bmp = testing::TempPath("forms.bmp");
  for (const Page& page : pages) {
    std::vector<std::vector<int>> pixels(size_t(page.canvas.height),
                                         std::vector<int>(size_t(page.canvas.width)));
    for (int y = 0; y < page.canvas.height; ++y) {
      for (int x = 0; x < page.canvas.width; ++x) {
        pixels[size_t(y)][size_t(x)] = page.canvas.At(x, y) ? 0 : 1;
      }
    }
    const auto input = testing::TraceBitmapBytes(page.canvas.width, page.canvas.height, pixels);
    const uint32_t rowBytes = uint32_t((page.canvas.width * 2 + 31) / 32 * 4);
    for (bool outlines : {false, true}) {
      if (!outlines && !page.centreLines) continue;
      Traced first;
      for (CacheForm form : forms) {
        SCOPED_TRACE(page.name + (outlines ? " outlines, " : " centre lines, ") + form.name);
        if (form.settings.windowBudget == 0) form.settings.windowBudget = 40 * rowBytes;
        const Traced traced = TraceThrough(bmp, input, outlines, form);
        ASSERT_FALSE(traced.vaf.empty());
        if (first.vaf.empty()) {
          first = traced;
          continue;
        }
        EXPECT_TRUE(traced.vaf == first.vaf) << "VAF files differ";
        EXPECT_TRUE(traced.image == first.image) << "marks differ";
        if (form.settings.wholeImageLimit != 0 || form.inMemory) {
          EXPECT_EQ(traced.rowsRead, uint64_t(page.canvas.height)) << "read once";
        }
      }
    }
  }
}

}  // namespace
}  // namespace pixtra::vectoriser
