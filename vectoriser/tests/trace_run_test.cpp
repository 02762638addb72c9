/*
 * Runs traces over small bitmaps drawn as text art and checks the resulting vector file, the
 * counters and the progress texts. The scanning tests repeat each case with opt_dtp_vek off and
 * on, expecting the same outcome rules in both. Where a test drives the run itself, the order is
 * fixed: the image and the output file are opened first, the TraceRun is built on them, and the
 * output is closed after the scan. The engine carries the options, output and progress texts that
 * the run and the assertions share.
 */
#include "vectoriser/trace_run.h"

#include <gtest/gtest.h>

#include "run_test_doubles.h"
#include "trace_bitmap_fixture.h"
#include "vectoriser/tracing_modes.h"

namespace pixtra::vectoriser {
namespace {

using testing::RecordingFrontEnd;
using testing::TempPath;

TEST(TraceRun, WhiteImageGivesHeaderResolutionAndZeroCountsInBothModes) {
  for (bool outline : {false, true}) {
    VectoriserOptions options;
    options.opt_dtp_vek = outline;
    // With nothing to trace, the file still has its header, resolution and four count entries,
    // each count being zero.
    testing::ModeRun r = testing::TraceArt("--------\n--------\n--------\n", options);
    EXPECT_EQ(r.vaf.fileSize, 58u);
    EXPECT_EQ(r.vaf.header, (VafHeader{8, 3, 30000, 30000, 0, 0}));
    EXPECT_EQ(r.vaf.resolution, (VafResolution{11811, 11811}));
    EXPECT_EQ(r.vaf.counts, (std::vector<VafCount>{{2, 0}, {4, 0}, {7, 0}, {6, 0}}));
    EXPECT_EQ(r.counters, RunCounters{});
  }
}

TEST(TraceRun, ProgressTextsAndCancelAfterTheCurrentRow) {
  auto bmp = TempPath("frame.bmp");
  auto vafPath = TempPath("frame.vaf");
  std::string art;
  // With 22 rows and a cancel at row 5, rows 6 to 21 must never show up in rowsSeen.
  for (int row = 0; row < 22; ++row) art += std::string(20, '-') + "\n";
  testing::WriteTraceBitmap(bmp, art);
  for (bool outline : {false, true}) {
    EngineState engine;
    engine.options.opt_dtp_vek = outline;
    RecordingFrontEnd ui(/*cancelAtRow=*/5);
    ui.Attach(engine.progress);
    RasterRowSource image;
    ASSERT_EQ(image.Open(bmp, engine.rowCacheBudget, &ui), 0);
    ASSERT_TRUE(engine.vaf.Open(vafPath));
    TraceRun run(engine, image, ui, ShellValues{});
    ScanImage(run);
    engine.vaf.Close();
    // Rows 0..5 are scanned, the last row text is shown once more at the end.
    std::vector<int> rows = {0, 1, 2, 3, 4, 5, 5};
    EXPECT_EQ(ui.rowsSeen, rows);
    const auto& t = engine.progress.texts;
    EXPECT_EQ(t[kProgressX], "20");
    // The size texts give the whole image, not the part scanned before the cancel.
    EXPECT_EQ(t[kProgressY], "22");
    EXPECT_EQ(t[kProgressLines], "0");
    EXPECT_EQ(t[kProgressFifth], "0");
    EXPECT_EQ(ReadVafFile(vafPath).document.CountFor(kVafLine), 0);
  }
}

// A front end that shows no progress pumps as often but sees the texts of
// the start only, until the end sets them all.
TEST(TraceRun, ProgressTextsOnlyAtStartAndEndWhenNotShown) {
  auto bmp = TempPath("unshown.bmp");
  std::string art;
  for (int row = 0; row < 6; ++row) art += "-**--**-\n";
  testing::WriteTraceBitmap(bmp, art);
  for (bool outline : {false, true}) {
    // Indexed by shows, so pumps[0] is the hidden run and pumps[1] the shown one; they are
    // compared once both have finished.
    int pumps[2] = {};
    for (bool shows : {true, false}) {
      // A fresh engine for each pass keeps texts and counts of the previous pass out of the
      // assertions.
      EngineState engine;
      engine.options.opt_dtp_vek = outline;
      RecordingFrontEnd ui;
      ui.showsProgress = shows;
      ui.Attach(engine.progress);
      RasterRowSource image;
      ASSERT_EQ(image.Open(bmp, engine.rowCacheBudget, &ui), 0);
      ASSERT_TRUE(engine.vaf.Open(TempPath("unshown.vaf")));
      TraceRun run(engine, image, ui, ShellValues{});
      ScanImage(run);
      engine.vaf.Close();
      pumps[shows] = ui.pumps;
      const auto& t = engine.progress.texts;
      EXPECT_EQ(t[kProgressRow], "5");
      EXPECT_EQ(t[kProgressLines], std::to_string(run.sink.counters().lineCount));
      // Rules out a match of two zeros in the check above, since this art must produce lines.
      EXPECT_NE(t[kProgressLines], "0");
      // Rows seen while pumping: every row, or only the one the end sets.
      ASSERT_FALSE(ui.rowsSeen.empty());
      EXPECT_EQ(ui.rowsSeen.front(), shows ? 0 : 5) << "outline " << outline;
      if (!shows) {
        EXPECT_EQ(ui.rowsSeen, std::vector<int>{5}) << "outline " << outline;
      }
    }
    EXPECT_EQ(pumps[0], pumps[1]) << "outline " << outline;
  }
}

TEST(TraceRun, CountTextsShowTheFull32BitValues) {
  auto bmp = TempPath("counts.bmp");
  testing::WriteTraceBitmap(bmp, "----\n");
  EngineState engine;
  RecordingFrontEnd ui;
  RasterRowSource image;
  ASSERT_EQ(image.Open(bmp, engine.rowCacheBudget, &ui), 0);
  ASSERT_TRUE(engine.vaf.Open(TempPath("counts.vaf")));
  TraceRun run(engine, image, ui, ShellValues{});
  // Starting the scan without ScanImage leaves the loops below as the source of the counts.
  run.StartScan();
  // 40000 is above 32767, so a signed 16-bit count would read -25536. The x value cycles 0, 1, 2,
  // 3, so successive calls never repeat a point.
  for (int i = 0; i < 40000; ++i) run.pen.LineTo(i % 4, 0);
  // 32768 is the first value past the signed 16-bit range and would wrap to -32768.
  for (int i = 0; i < 32768; ++i) run.vaf.WriteArc({});
  run.RefreshCounts();
  EXPECT_EQ(engine.progress.texts[kProgressLines], "40000");
  EXPECT_EQ(engine.progress.texts[kProgressFifth], "32768");
  engine.vaf.Close();
}

}  // namespace
}  // namespace pixtra::vectoriser
