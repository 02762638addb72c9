// The menus that start FILTER.EXE, SKELETT.EXE and TRACE.EXE: the command
// lines, the exchange files either side and what is reported when a program
// is missing, fails or leaves nothing.

#include "editor/external_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor_rig.h"
#include "picture.h"
#include "platform/byte_order.h"
#include "raster/raster_file.h"
#include "raster/raster_image.h"
#include "raster/vectoriser_bitmap.h"
#include "testsupport/file_bytes.h"

namespace pixtra::editor {
namespace {

namespace fs = std::filesystem;
using test::FromRows;
using test::Load;
using test::ReadBack;
using test::Rig;

// A rig whose work files lie in C:\ and whose programs are the suite's.
struct ToolRig {
  Rig rig;
  explicit ToolRig(int mode = 3) : rig(mode == 4 ? pc::CardKind::Hercules : pc::CardKind::Vga) {
    rig.Boot(mode);
    auto& files = rig.editor.State().workFiles;
    for (size_t i = 0; i < files.size(); ++i) files[i] = "C:\\" + WorkFileBaseNames()[i];
    rig.editor.Vectors().SetTraceFile(files[5]);
    rig.pc.dos.SetProgramDirectory(PIXTRA_BIN_DIR);
  }
  void Script(const std::string& s) {
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(s, message)) << message;
  }
  // Holds the script until the console shows `text`; gives up as an idle
  // script does.
  void UntilConsole(const std::string& text) {
    rig.presenter.Until([this, text, polls = 0]() mutable {
      if (++polls > 20000) throw test::ScriptUsedUp();
      return rig.console.find(text) != std::string::npos;
    });
  }
  // A stand-in program that ends with `code` without writing anything.
  void FailingPrograms(int code) {
    const fs::path dir = rig.dir / "fake";
    fs::create_directories(dir);
    for (const char* name : {"trace", "filter", "skelett"}) {
      std::ofstream(dir / name) << "#!/bin/sh\nexit " << code << "\n";
      ::chmod((dir / name).c_str(), 0755);
    }
    rig.pc.dos.SetProgramDirectory(dir);
  }
  std::string Report(int column, int row, int length) {
    std::string seen;
    rig.presenter.Call([&, column, row, length] { seen = rig.TextAt(column, row, length); });
    return seen;
  }
};

// An image of 18 × 9 pixels with an outline from (1, 1) to (16, 7) and a white margin of one
// pixel, so {0, 0, 17, 8} frames the whole of it.
const std::vector<std::string> kSquare = {
    "..................", ".################.", ".#..............#.",
    ".#..............#.", ".#..............#.", ".#..............#.",
    ".#..............#.", ".################.", "..................",
};

TEST(ExternalPrograms, TraceCommandLineAndErrorTexts) {
  Rig rig;
  fs::create_directories(rig.dir / "TMP");
  // The blank at the end of the names is what separates the parameters; no other is added before
  // TRACE.OPT.
  const std::string line = TraceCommandLine("C:\\TMP\\TRACE.BMP ", "C:\\TMP\\TRACE.VAF ");
  EXPECT_EQ(line, "C:\\TMP\\TRACE.BMP C:\\TMP\\TRACE.VAF TRACE.OPT");
  // Parameters with a drive are turned into host paths, while TRACE.OPT has none and passes
  // unchanged.
  const std::vector<std::string> args = rig.pc.dos.ExecArguments(line);
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(fs::path(args[0]), rig.dir / "TMP" / "TRACE.BMP");
  EXPECT_EQ(fs::path(args[1]), rig.dir / "TMP" / "TRACE.VAF");
  EXPECT_EQ(args[2], "TRACE.OPT");
  EXPECT_EQ(DosErrorText(2), "Datei nicht gefunden !");
  EXPECT_EQ(DosErrorText(18), "Keine weiteren Dateien !");
  // Codes without a text give an empty string, both in a gap of the list (4) and behind its end
  // (19).
  EXPECT_EQ(DosErrorText(4), "");
  EXPECT_EQ(DosErrorText(19), "");
}

TEST(ExternalPrograms, TraceBitmapHoldsTheFramedRegionBottomUp) {
  ToolRig t;
  ASSERT_TRUE(Load(t.rig, FromRows(kSquare)));
  ASSERT_EQ(WriteTraceBitmap(t.rig.pc, t.rig.editor.Store(), {1, 1, 16, 3}, "C:\\TRACE.BMP "), 0);
  const std::vector<uint8_t> b = testsupport::ReadBytes(t.rig.dir / "TRACE.BMP");
  ASSERT_EQ(b.size(), 70u + 3 * 4);
  EXPECT_EQ(platform::LoadLe32(&b[18]), 16u);  // width
  EXPECT_EQ(platform::LoadLe32(&b[22]), 3u);   // height
  // Bottom row first: row 3 of the image is "#..............#".
  auto pixel = [&](int fileRow, int i) {
    return (b[70 + 4 * fileRow + i / 4] >> (6 - 2 * (i % 4))) & 3;
  };
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pixel(2, i), 0) << i;  // top row: all ink
    EXPECT_EQ(pixel(0, i), (i == 0 || i == 15) ? 0 : 1) << i;
  }
  // A region that is not there is refused and writes nothing.
  Rig empty;
  EXPECT_NE(WriteTraceBitmap(empty.pc, empty.editor.Store(), {0, 0, 5, 5}, "C:\\X.BMP"), 0);
  EXPECT_FALSE(fs::exists(empty.dir / "X.BMP"));
}

// Regions that start inside a byte and end before the next, up to the
// image's right edge: every byte of each row, padding included, against the
// picture pixel by pixel, and the resolution in the header.
TEST(ExternalPrograms, TraceBitmapRowsMatchThePictureAtAnyOffset) {
  const test::Picture picture = FromRows({
      "#.##..#.#...##.#.#",
      ".#..##.#.###..#.#.",
      "##.#.#..#.#.##..##",
      "..#..###..#.#..#..",
      "#.#.#.#.##.##.#.##",
  });
  ToolRig t;
  ASSERT_TRUE(t.rig.Image(
      picture.w, picture.h, [&](int x, int y) { return picture.At(x, y); }, 300));
  const Region regions[] = {
      {3, 1, 13, 4},  // 11 pixels from bit 3
      {5, 0, 17, 2},  // to the right edge, whose byte ends in padding
      {8, 2, 15, 3},  // a whole byte
      {7, 4, 7, 4},   // one pixel, the last of its byte
      {17, 0, 1, 4},  // corners given the other way round
  };
  for (const Region& r : regions) {
    SCOPED_TRACE(::testing::Message() << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2);
    ASSERT_EQ(WriteTraceBitmap(t.rig.pc, t.rig.editor.Store(), r, "C:\\TRACE.BMP"), 0);
    const std::vector<uint8_t> b = testsupport::ReadBytes(t.rig.dir / "TRACE.BMP");
    const int x1 = std::min(r.x1, r.x2), y1 = std::min(r.y1, r.y2);
    const int w = std::abs(r.x2 - r.x1) + 1, h = std::abs(r.y2 - r.y1) + 1;
    const size_t rowBytes = raster::VectoriserRowBytes(static_cast<uint32_t>(w));
    ASSERT_EQ(b.size(), 70 + rowBytes * static_cast<size_t>(h));
    EXPECT_EQ(platform::LoadLe32(&b[18]), static_cast<uint32_t>(w));
    EXPECT_EQ(platform::LoadLe32(&b[22]), static_cast<uint32_t>(h));
    EXPECT_EQ(platform::LoadLe32(&b[38]), 11811u);  // 300 dpi in pixels per metre
    EXPECT_EQ(platform::LoadLe32(&b[42]), 11811u);
    for (int fileRow = 0; fileRow < h; ++fileRow) {
      std::vector<uint8_t> expected(rowBytes, 0);
      for (int i = 0; i < w; ++i)
        if (!picture.At(x1 + i, y1 + h - 1 - fileRow))
          expected[static_cast<size_t>(i / 4)] |= static_cast<uint8_t>(1 << (6 - 2 * (i % 4)));
      const auto at = b.begin() + 70 + static_cast<long>(rowBytes) * fileRow;
      EXPECT_EQ(std::vector<uint8_t>(at, at + static_cast<long>(rowBytes)), expected) << fileRow;
    }
  }
}

TEST(ExternalPrograms, TraceRunShowsItsVectorsAtOnce) {
  for (const int mode : {3, 4}) {  // VGA; Hercules, whose work area starts at x = 40
    SCOPED_TRACE(mode);
    ToolRig t(mode);
    // A thin line inside the framed region and one left of it. The trace
    // vector file counts from the region's corner, so the drawing stands 50
    // pixels left of where the image has the line.
    ASSERT_TRUE(t.rig.Image(200, 60, [](int x, int y) {
      return (y == 20 && x >= 60 && x < 160) || (x == 10 && y >= 5 && y < 55);
    }));
    t.rig.editor.State().traceOptionsChanged = true;  // as after start-up without a file
    t.rig.editor.State().vectors.lineCount = 99;      // an earlier own vectorisation
    t.rig.editor.State().vectors.polylineCount = 7;
    t.Script("polls 4\nmove 314 258\nclick left\npolls 4\nkey enter\npolls 4\n");
    std::vector<uint8_t> screen;
    t.rig.presenter.Call([&] { screen = test::ScreenNow(t.rig); });
    t.Script("click left\n");
    EXPECT_TRUE(RunTrace(t.rig.editor, {50, 0, 199, 59}));
    EXPECT_TRUE(t.rig.editor.State().specialVectorisation);
    EXPECT_TRUE(t.rig.editor.State().graphicsActive);
    EXPECT_EQ(testsupport::ReadText(t.rig.dir / "TRACE.OPT"), FormatTraceOptions(TraceOptions{}));
    EXPECT_NE(t.rig.console.find("Spezial-Vektorisierung wird gestartet ...."), std::string::npos);
    EXPECT_NE(t.rig.console.find("Spezial-Vektorisierung beendet, Taste drücken ...."),
              std::string::npos);
    EXPECT_FALSE(t.rig.editor.State().traceOptionsChanged);

    // The counts are those of the file the program wrote.
    const std::vector<uint8_t> vaf = testsupport::ReadBytes(t.rig.dir / "TRACE.VAF");
    VectorState counted;
    DrawTraceVaf(
        vaf.data(), vaf.size(), 1.0, counted, [](int, int, int, int) {}, [] {});
    ASSERT_GT(counted.lineCount, 0);
    EXPECT_EQ(t.rig.editor.State().vectors.lineCount, counted.lineCount);
    EXPECT_EQ(t.rig.editor.State().vectors.polylineCount, counted.polylineCount);

    // On the white screen only the traced line.
    ASSERT_FALSE(screen.empty());
    auto black = [&](int x, int y) { return test::ScreenBlack(screen, x, y); };
    for (int x = 15; x <= 105; x += 10)
      EXPECT_TRUE(black(x, 19) || black(x, 20) || black(x, 21)) << x;
    for (int y = 0; y < t.rig.editor.Store().Hs(); y += 3)
      for (int x : {10, 130, 150, 400, 630}) EXPECT_FALSE(black(x, y)) << x << "," << y;
  }
}

TEST(ExternalPrograms, TraceRunStartsTheViewAtTheTopLeftCorner) {
  ToolRig t;
  // Wider than the screen, so the section can be moved away from the corner.
  ASSERT_TRUE(
      t.rig.Image(1300, 60, [](int x, int y) { return x > 700 && x < 900 && y > 20 && y < 30; }));
  ImageStore& store = t.rig.editor.Store();
  t.Script("polls 4\nmove 200 10\npolls 4\nclick left\npolls 4\n");
  store.ChooseSection();
  ASSERT_NE(store.X0(), 0);
  ASSERT_NE(store.SectionFrame().first, 0);
  ASSERT_NE(store.WindowView()[25 * 80 + 40], 0xFF);  // the bar at 720
  t.Script("polls 4\nmove 314 258\nclick left\npolls 4\nkey enter\npolls 4\nclick left\n");
  EXPECT_TRUE(RunTrace(t.rig.editor, {600, 0, 999, 59}));
  EXPECT_EQ(store.X0(), 0);
  EXPECT_EQ(store.Y0(), 0);
  EXPECT_EQ(store.SectionFrame(), (std::pair<int, int>(0, 0)));
  // The window view shows the image from its corner again, left of the bar.
  EXPECT_EQ(store.WindowView()[25 * 80 + 40], 0xFF);
}

TEST(ExternalPrograms, FailuresAreReportedAndKeepWhatWasThere) {
  {  // No program at all.
    ToolRig t;
    ASSERT_TRUE(Load(t.rig, FromRows(kSquare)));
    t.rig.pc.dos.SetProgramDirectory(t.rig.dir / "nowhere");
    t.Script("polls 4\n");
    const std::string report = t.Report(14, 36, 45);
    t.Script("click left\n");
    EXPECT_FALSE(RunTrace(t.rig.editor, {0, 0, 17, 8}));
    EXPECT_EQ(report, "Fehler ! Programm nicht vorhanden : TRACE.EXE");
  }
  {  // The trace program fails: the old vector file stays and counts as before.
    ToolRig t;
    ASSERT_TRUE(Load(t.rig, FromRows(kSquare)));
    t.FailingPrograms(3);
    testsupport::WriteBytes(t.rig.dir / "TRACE.VAF", {1, 2, 3});
    t.rig.editor.State().vectors.lineCount = 5;  // an own vectorisation's
    t.Script("polls 4\nmove 314 258\nclick left\npolls 4\nkey enter\npolls 4\n");
    const std::string report = t.Report(8, 32, 58);
    t.Script("click left\n");
    EXPECT_FALSE(RunTrace(t.rig.editor, {0, 0, 17, 8}));
    EXPECT_EQ(report, "Fehler bei Vektorisierung : Programm endete mit Fehler 3 !");
    EXPECT_FALSE(t.rig.editor.State().specialVectorisation);
    EXPECT_EQ(t.rig.editor.State().vectors.lineCount, 5);
    EXPECT_EQ(testsupport::ReadBytes(t.rig.dir / "TRACE.VAF"), (std::vector<uint8_t>{1, 2, 3}));
  }
  {  // A skeleton run that leaves no result keeps the image.
    ToolRig t;
    ASSERT_TRUE(Load(t.rig, FromRows(kSquare)));
    t.FailingPrograms(0);
    t.Script("polls 4\nkey enter\npolls 4\n");
    const std::string report = t.Report(23, 38, 33);
    t.Script("click left\n");
    RunFilterOrSkeleton(t.rig.editor, 1);
    EXPECT_EQ(report, "# FEHLER BEIM EINLESEN #   (   2)");
    EXPECT_EQ(ReadBack(t.rig), FromRows(kSquare));
  }
}

TEST(ExternalPrograms, SkeletonThinsTheImageThroughMoveDat) {
  ToolRig t;
  const std::vector<std::string> bar = {
      "..........", ".########.", ".########.", ".########.", ".########.", "..........",
  };
  ASSERT_TRUE(Load(t.rig, FromRows(bar)));
  t.Script("polls 4\nkey enter\npolls 4\n");
  // An exception such as ScriptUsedUp would hide why the run got stuck, so the console text is put
  // into the failure message.
  try {
    RunFilterOrSkeleton(t.rig.editor, 1);
  } catch (...) {
    ADD_FAILURE() << t.rig.console;
  }
  EXPECT_TRUE(fs::exists(t.rig.dir / "move.skl"));
  const test::Picture thin = ReadBack(t.rig);
  EXPECT_EQ(thin.w, 10);
  EXPECT_EQ(thin.h, 6);
  int black = 0;
  for (bool b : thin.px) black += b;
  // The bar has 8 × 4 = 32 black pixels. Thinning must remove some of them but not the whole
  // shape, and the size of the image must stay as it was.
  EXPECT_GT(black, 0);
  EXPECT_LT(black, 32) << test::Show(thin);
  EXPECT_NE(t.rig.console.find("Skelettierung  wird gestartet ...."), std::string::npos);
  EXPECT_NE(t.rig.console.find("Skelettierung  beendet, Taste drücken ...."), std::string::npos);
}

TEST(ExternalPrograms, FilterProgramAsksTheUserWhichFilter) {
  ToolRig t;
  const std::vector<std::string> dot = {
      "............", "............", "............", ".....#......",
      "............", "............", "............",
  };
  ASSERT_TRUE(Load(t.rig, FromRows(dot)));
  t.Script("polls 4\nclick right\n");
  // The user reads the question, types 9, takes it back and answers 5
  // (dilate), then reads the end line and presses a key.
  t.UntilConsole("Welcher Filter (1-9)? ");
  t.Script("key 9\nkey backspace\nkey 5\nkey enter\n");
  t.UntilConsole("Spezial-Filter beendet, Taste drücken ....");
  t.Script("key enter\npolls 4\n");
  FilterMenu(t.rig.editor);
  EXPECT_NE(t.rig.console.find("Welcher Filter (1-9)? 9\b \b5\r\n"), std::string::npos)
      << t.rig.console;
  const std::vector<std::string> dilated = {
      "............", "............", "....###.....", "....###.....",
      "....###.....", "............", "............",
  };
  EXPECT_EQ(ReadBack(t.rig), FromRows(dilated)) << test::Show(ReadBack(t.rig));
  EXPECT_TRUE(t.rig.editor.State().graphicsActive);
}

TEST(ExternalPrograms, FilterMenuKeyTwoStartsTheFilterProgram) {
  ToolRig t;
  ASSERT_TRUE(Load(t.rig, FromRows(kSquare)));
  t.FailingPrograms(1);
  t.Script("polls 4\n");
  const std::string title = t.Report(19, 22, 18);
  t.Script("key 2\n");
  t.UntilConsole("Spezial-Filter beendet");  // it has the keyboard until then
  t.Script("key enter\npolls 4\n");
  const std::string report = t.Report(8, 32, 50);
  t.Script("click left\n");
  FilterMenu(t.rig.editor);
  EXPECT_EQ(title, "Filtertyp wählen :");
  EXPECT_NE(t.rig.console.find("Spezial-Filter wird gestartet ...."), std::string::npos);
  EXPECT_EQ(report, "Fehler bei Filter : Programm endete mit Fehler 1 !");
  EXPECT_EQ(ReadBack(t.rig), FromRows(kSquare));
}

// An answered menu leaves the screen: what follows it (the trace settings, a
// report that the program is missing) stands on the view the menu covered.
TEST(ExternalPrograms, AnsweredMenuLeavesTheScreenAsItWas) {
  struct Case {
    const char* what;
    void (*menu)(Editor&);
    bool programs;
    std::string clicks;     // up to the screen that follows the menu
    int column, row, w, h;  // the box of that screen
    std::string close;
  };
  const std::string frameAll =
      "polls 4\nmove 0 0\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 639 479\n"
      "polls 4\npress left\npolls 4\nrelease\npolls 10\n";
  const Case cases[] = {
      {"trace settings", VectoriseMenu, true, frameAll + "key 2\npolls 10\n", 17, 11, 46, 26,
       "click right\n"},
      {"trace missing", VectoriseMenu, false, frameAll + "key 2\npolls 10\n", 11, 34, 58, 5,
       "click left\n"},
      {"filter missing", FilterMenu, false, "polls 4\nkey 2\npolls 10\n", 11, 34, 58, 5,
       "click left\n"},
  };
  for (const Case& c : cases) {
    for (const int mode : {3, 4}) {  // VGA; Hercules, whose screen is 348 rows
      SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(mode));
      ToolRig t(mode);
      if (!c.programs) t.rig.pc.dos.SetProgramDirectory(t.rig.dir / "nowhere");
      ASSERT_TRUE(t.rig.Image(640, 480, [](int x, int y) { return (x + 2 * y) % 23 < 5; }));
      t.Script(c.clicks);
      std::vector<uint8_t> screen;
      t.rig.presenter.Call([&] { screen = test::ScreenNow(t.rig); });
      t.Script(c.close);
      t.rig.editor.Mouse().Hide();  // as the main loop leaves the screen
      t.rig.editor.Store().ShowWindow();
      t.rig.editor.Mouse().Show();
      c.menu(t.rig.editor);
      const std::vector<uint8_t>& view = t.rig.editor.Store().WindowView();
      int differ = 0;
      for (int y = 0; y < t.rig.editor.Driver().Rows(); ++y) {
        for (int x = 0; x < 640; ++x) {
          const bool inBox = x >= c.column * 8 && x < (c.column + c.w) * 8 && y >= c.row * 8 &&
                             y < (c.row + c.h) * 8;
          if (!inBox) differ += test::ScreenBlack(screen, x, y) != test::ScreenBlack(view, x, y);
        }
      }
      EXPECT_EQ(differ, 0);
    }
  }
}

}  // namespace
}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

TEST(ExternalPrograms, MenuScreenshot) {
  const char* dir = std::getenv("PXT_SHOTS");
  if (dir == nullptr) GTEST_SKIP() << "PXT_SHOTS names where screenshots go";
  ToolRig t;
  ASSERT_TRUE(Load(t.rig, FromRows(kSquare)));
  t.rig.presenter.SetShotDirectory(dir);
  // Escape leaves the menu after the picture is taken, so no contour run is started.
  t.Script("polls 4\nshot contour-menu.png\nkey esc\n");
  ContourMenu(t.rig.editor);
  EXPECT_EQ(t.rig.presenter.FailedShots(), 0);
}

}  // namespace
}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

TEST(VectorConversion, CommandLines) {
  EXPECT_EQ(ConvertCommandLine('V', VectorFormatByIndex(13)->converterLetter, "C:\\TRACE.VAF ",
                               "C:\\X\\PLAN.PLT"),
            "VP C:\\TRACE.VAF  C:\\X\\PLAN.PLT");
  EXPECT_EQ(ConvertCommandLine(VectorFormatByIndex(14)->converterLetter,
                               VectorFormatByIndex(7)->converterLetter, "A.DXF", "A.BMP"),
            "DB A.DXF A.BMP");
  EXPECT_EQ(VectorFormatByIndex(12)->extension, "WMF");
  EXPECT_EQ(VectorFormatByIndex(16), nullptr);
}

// A scanned drawing as a TIFF, loaded, thinned by SKELETT.EXE, traced by
// TRACE.EXE and saved as DXF by CONVERT.EXE, which ezdxf then reads.
TEST(VectorConversion, TiffThroughSkeletonTraceAndConvertToDxf) {
  ToolRig t;
  const int w = 80, h = 60;
  std::string pbm = "P1\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool frame =
          (x >= 8 && x <= 71 && y >= 8 && y <= 51) && !(x >= 12 && x <= 67 && y >= 12 && y <= 47);
      const bool diagonal = std::abs((x - 12) * 35 - (y - 12) * 55) < 120 && x >= 12 && x <= 67;
      pbm += (frame || diagonal) ? "1 " : "0 ";
    }
    pbm += "\n";
  }
  std::ofstream(t.rig.dir / "scan.pbm") << pbm;
  raster::RasterState state;
  raster::RasterImage image;
  ASSERT_TRUE(raster::LoadImageFile(state, image, (t.rig.dir / "scan.pbm").string()));
  ASSERT_TRUE(raster::SaveImageFile(state, image, (t.rig.dir / "SCAN.TIF").string()))
      << state.lastRasterMessage;
  raster::RasterImage tiff;
  ASSERT_TRUE(raster::LoadImageFile(state, tiff, (t.rig.dir / "SCAN.TIF").string()));
  ASSERT_TRUE(t.rig.editor.Store().ImportImage(
      static_cast<uint16_t>(w), static_cast<uint16_t>(h), 300, 300,
      [&](int y, uint8_t* row) { std::copy_n(tiff.Row(y), (w + 7) / 8, row); }));

  t.Script("polls 4\nkey enter\npolls 4\n");
  RunFilterOrSkeleton(t.rig.editor, 1);
  ASSERT_TRUE(fs::exists(t.rig.dir / "move.skl")) << t.rig.console;
  t.rig.editor.State().traceOptionsChanged = true;
  t.Script("polls 4\nmove 314 258\nclick left\npolls 4\nkey enter\npolls 4\nclick left\n");
  ASSERT_TRUE(RunTrace(t.rig.editor, {0, 0, w - 1, h - 1})) << t.rig.console;
  ASSERT_EQ(SaveVectors(t.rig.editor, 14, "C:\\PLAN.DXF"), 0) << t.rig.console;

  const fs::path log = t.rig.dir / "dxf.txt";
  const std::string command = "/usr/bin/python3 '" + std::string(PIXTRA_SOURCE_DIR) +
                              "/companion/convert/tests/dxf_entities.py' '" +
                              (t.rig.dir / "PLAN.DXF").string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << testsupport::ReadText(log);
  const std::string entities = testsupport::ReadText(log);
  EXPECT_TRUE(entities.find("LINE") != std::string::npos ||
              entities.find("POLYLINE") != std::string::npos)
      << entities;
  EXPECT_NE(entities.find("audit 0 0"), std::string::npos) << entities;
}

}  // namespace
}  // namespace pixtra::editor
