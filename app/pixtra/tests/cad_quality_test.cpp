// The README's main job on drawings whose primitives are known: what
// `pixtra vectorise` writes into the DXF file gives a CAD user the circles,
// arcs, lines and junctions that were drawn.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/sample_drawings.h"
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

  // What `pixtra vectorise [options] SHEET.pbm SHEET.dxf` gives a CAD user:
  // the DXF file read back in the sheet's pixels and measured.
  CadQuality Traced(const pixtra::sample::KnownDrawing& sheet, std::vector<std::string> options) {
    const fs::path pbm = dir_ / "sheet.pbm", dxf = dir_ / "sheet.dxf";
    EXPECT_TRUE(pixtra::sample::WritePbm(sheet.canvas, pbm).ok);
    std::vector<std::string> args{"vectorise", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {pbm.string(), dxf.string()});
    pixtra::platform::ProgramResult r = pixtra::platform::RunProgram(
        {(fs::path(PIXTRA_BIN_DIR) / "pixtra").string(), args, dir_, dir_ / "out.log", true});
    EXPECT_TRUE(r.Succeeded()) << pixtra::testsupport::ReadText(dir_ / "out.log");
    pixtra::convert::ConvertSettings settings;
    settings.dpi = 300;  // the sheet's resolution: DXF millimetres back to its pixels
    auto drawing = pixtra::convert::ReadDrawing('D', pixtra::testsupport::ReadBytes(dxf), settings);
    EXPECT_TRUE(drawing.ok()) << drawing.message();
    if (!drawing.ok()) return {};
    return pixtra::testsupport::MeasureCad(drawing.value(), sheet.drawn);
  }

  fs::path dir_;
};

TEST_F(CadQualityTest, CleanSheetGivesWhatWasDrawn) {
  const CadQuality q = Traced(pixtra::sample::CadSheet(1), {"--pre", "none"});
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
    const CadQuality cleaned = Traced(sheet, {});
    const CadQuality raw = Traced(sheet, {"--raw"});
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
