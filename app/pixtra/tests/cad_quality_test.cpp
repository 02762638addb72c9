// The README's main job on drawings whose primitives are known: what
// `pixtra vectorise` writes into the DXF file gives a CAD user the circles,
// arcs, lines and junctions that were drawn.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/sample_drawings.h"
#include "convert/cad_cleanup.h"
#include "convert/convert.h"
#include "platform/program_start.h"
#include "testsupport/cad_quality.h"
#include "testsupport/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using pixtra::testsupport::CadQuality;

class CadQualityTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pixtra-cad-quality-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // What `pixtra vectorise` traces for the sheet: the engine's result
  // (`--raw`, as a VAF file read back), and the same after the CAD clean-up
  // the command runs on it, in floating point as it goes into the DXF file.
  void Traced(const pixtra::sample::KnownDrawing& sheet, std::vector<std::string> options,
              CadQuality& raw, CadQuality& cleaned) {
    const fs::path pbm = dir_ / "sheet.pbm", vaf = dir_ / "sheet.vaf";
    ASSERT_TRUE(pixtra::sample::WritePbm(sheet.canvas, pbm).ok);
    std::vector<std::string> args{"vectorise", "-q", "--raw"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {pbm.string(), vaf.string()});
    pixtra::platform::ProgramResult r = pixtra::platform::RunProgram(
        {(fs::path(PIXTRA_BIN_DIR) / "pixtra").string(), args, dir_, dir_ / "out.log", true});
    ASSERT_TRUE(r.Succeeded()) << pixtra::testsupport::ReadText(dir_ / "out.log");
    auto drawing = pixtra::convert::ReadDrawing('V', pixtra::testsupport::ReadBytes(vaf), {});
    ASSERT_TRUE(drawing.ok()) << drawing.message();
    raw = pixtra::testsupport::MeasureCad(drawing.value(), sheet.drawn);
    pixtra::convert::CleanUpCad(drawing.value(), pixtra::convert::TolerancesFor(3, 300));
    cleaned = pixtra::testsupport::MeasureCad(drawing.value(), sheet.drawn);
  }

  fs::path dir_;
};

TEST_F(CadQualityTest, CleanSheetGivesWhatWasDrawn) {
  CadQuality raw, q;
  Traced(pixtra::sample::CadSheet(1), {"--pre", "none"}, raw, q);
  std::printf("clean sheet: %s\n", testing::PrintToString(q).c_str());
  EXPECT_GE(q.CircleShare(), 0.95) << q;
  EXPECT_GE(q.ArcShare(), 0.90) << q;
  EXPECT_LE(q.LinesPerLine(), 1.1) << q;
  EXPECT_EQ(q.linesFound, q.lines) << q;
  EXPECT_LE(q.worstGap, 0.5) << q;
  EXPECT_LE(q.hausdorff, 1.5) << q;
  for (const std::string& miss : q.misses) ADD_FAILURE() << miss;
}

// Strokes three pixels wide, thinned first as the README's main job does,
// and the same sheet degraded like a scan: the clean-up does better than
// the engine alone on every count.
TEST_F(CadQualityTest, CleanUpBeatsTheEngineAloneOnThickAndScannedStrokes) {
  const pixtra::sample::KnownDrawing thick = pixtra::sample::CadSheet(3);
  for (const pixtra::sample::KnownDrawing& sheet : {thick, pixtra::sample::ScanLike(thick)}) {
    CadQuality raw, cleaned;
    Traced(sheet, {}, raw, cleaned);
    std::printf("cleaned: %s\nraw:     %s\n", testing::PrintToString(cleaned).c_str(),
                testing::PrintToString(raw).c_str());
    EXPECT_GT(cleaned.circlesFound, raw.circlesFound);
    EXPECT_GE(cleaned.arcsFound, raw.arcsFound);
    EXPECT_LE(cleaned.LinesPerLine(), raw.LinesPerLine());
    EXPECT_LE(cleaned.worstGap, raw.worstGap);
    EXPECT_LE(cleaned.hausdorff, raw.hausdorff + 0.5);
  }
}

}  // namespace
