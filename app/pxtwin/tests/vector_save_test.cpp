// Command 104: the format and scale dialog, the converter started next to
// the program, the wait for its window, the abort and the failure messages.
// Converter stand-ins are small shell scripts with a program-information file.

#include <sys/stat.h>

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <thread>

#include "../src/vector_save_dialogs.h"
#include "app/vector_save.h"
#include "platform/program_start.h"
#include "platform/win/clipboard.h"
#include "pxtwin_fixture.h"
#include "vectoriser/vaf_reader.h"

namespace pixtra::pxtwin {
namespace {

namespace fs = std::filesystem;
using Step = win::Answer::Step;

// Draws a frame from 20,20 to 179,99 with walls 5 pixels thick, and a horizontal bar 4 pixels
// thick, rows 58 to 61, that joins its sides.
raster::RasterImage Strokes() {
  raster::RasterImage image;
  raster::CreateBlankImage(image, 200, 120, false, 0, 0);  // no resolution in the header
  for (int y = 20; y < 100; ++y) {
    for (int x = 20; x < 180; ++x) {
      if (x < 25 || x >= 175 || y < 25 || y >= 95 || (y >= 58 && y < 62))
        image.SetPixel(x, y, true);
    }
  }
  return image;
}

// Adds a replaceable converter to the fixture. A test passes WithConverter to Start, calls
// Vectorised so that there is something to save, and then Save, which returns when the command is
// over. Args and Resolution afterwards show what the converter was given and what was written to
// the vector file.
class VectorSaveTest : public PxtwinTest {
 protected:
  // A program directory with a converter stand-in running `script`.
  PxtwinStart WithConverter(const std::string& script, bool titled = true) {
    fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    {
      // The inner scope closes the stream before the script is used. An open one could still hold
      // unwritten text, and Linux refuses to execute a file that is open for writing.
      std::ofstream out(bin / "convert");
      // The script records its arguments before anything else, so a missing args file means that
      // the converter was never started. $3 is the output path.
      out << "#!/bin/sh\necho \"$@\" > '" << (dir_ / "args").string() << "'\n" << script;
    }
    fs::permissions(bin / "convert", fs::perms::owner_all);
    // The title given here is the one the wait goes by when it looks for the converter's window.
    if (titled) std::ofstream(bin / "convert.pif") << "[Program]\nTitle=Vektorkonvertierung\n";
    PxtwinStart s = Options();
    s.programPath = (bin / "pxtwin").string();
    return s;
  }
  void Vectorised() {
    Load(Strokes(), "scan.tif");
    win::PushAnswer(Dialog("CT_VEKTOR", {{win::IDOK, std::nullopt}}));
    app_->Window().Command(shell::kCmdVectorise);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(app_->State().image.vectorFile);
  }
  // Format button 101..106 with the X field, then the save dialog.
  void Save(int button, const std::string& path, const std::string& xDpi = "") {
    // A step with a text fills that field, and a step without one presses the button. The field
    // therefore has to come before the format button, which closes the dialog.
    std::vector<Step> steps;
    if (!xDpi.empty()) steps.push_back({107, xDpi});
    steps.push_back({button, std::nullopt});
    // Both answers are queued before the command, in the order in which the dialogs open. An empty
    // path stands for a cancelled file dialog.
    win::PushAnswer(Dialog("VECSAVE", steps));
    win::PushAnswer({"SaveFile", path.empty() ? win::IDCANCEL : win::IDOK, path});
    app_->Window().Command(shell::kCmdSaveVectors);
  }
  vectoriser::VafResolution Resolution() {
    auto vaf = vectoriser::ReadVafFile(*app_->State().image.vectorFile);
    EXPECT_TRUE(vaf.ok) << vaf.message;
    return vaf.document.resolution;
  }
  std::string Args() const { return testsupport::ReadText(dir_ / "args"); }
};

TEST_F(VectorSaveTest, ScaleDefaultsToThreeHundredAndIsStoredEvenWhenTheSaveIsCancelled) {
  MainWindow& w = Start(WithConverter("echo out > \"$3\"\n"));
  w.Command(shell::kCmdSaveVectors);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Hinweis: Keine Vektordaten vorhanden"});
  Vectorised();
  auto tmpl = app_->Resources().LoadDialog("VECSAVE");
  // Zero stands for a resolution that is not known, and the dialog then offers 300 in both fields.
  int32_t x = 0, y = 0;
  {
    VecSaveDialog d(*tmpl, &w, x, y);
    EXPECT_EQ(d.windowTitle(), "Vektordaten speichern");
    EXPECT_EQ(d.ItemText(107), "300");
    EXPECT_EQ(d.ItemText(108), "300");
    EXPECT_EQ(d.ItemText(106), "Gerberplot              GBR");
  }
  Save(103, "");  // HPGL, then the save dialog cancelled
  // The file holds dots per metre, so 300 per inch is stored as 11810. Entering 150 for X alone
  // below gives 5905 and leaves Y as it was.
  EXPECT_EQ(Resolution(), (vectoriser::VafResolution{11810, 11810}));
  EXPECT_FALSE(fs::exists(dir_ / "args"));  // no converter
  Save(103, "", "150");
  EXPECT_EQ(Resolution(), (vectoriser::VafResolution{5905, 11810}));
  ASSERT_FALSE(win::ShownModals().empty());
  EXPECT_EQ(win::ShownModals().back().text, "Speichern der Vektordaten");
}

// The script sleeps before it writes, so finding the file directly after Save shows that the
// command waited for the converter.
TEST_F(VectorSaveTest, TheConverterGetsItsArgumentsAndTheWaitEndsWithItsWindow) {
  MainWindow& w = Start(WithConverter("sleep 0.3\necho out > \"$3\"\n"));
  Vectorised();
  const std::string out = (dir_ / "drawing.gbr").string();
  Save(106, out);
  const shell::PxtwinConfig& c = app_->State().config;
  EXPECT_EQ(Args(),
            "VR " + c.vectorWorkFile + " " + out + " -s:" + c.installDir + "/convert.inf\n");
  EXPECT_TRUE(fs::exists(out));
  EXPECT_TRUE(Boxes().size() == 0) << Boxes()[0];
  EXPECT_EQ(c.lastDir, dir_.string());
  (void)w;
}

TEST_F(VectorSaveTest, FailuresAreReportedWithTheFileAndTheReason) {
  struct Case {
    std::string script;
    bool titled;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"exit 3\n", true, "der Konverter endete mit Status 3"},
      {"exit 0\n", true, "der Konverter hat keine Datei geschrieben"},
  };
  for (const Case& k : cases) {
    MainWindow& w = Start(WithConverter(k.script, k.titled));
    Vectorised();
    const std::string out = (dir_ / "drawing.dxf").string();
    Save(104, out);
    // The ASSERT guards the access to the first box, and a count of one also rules out a second
    // message.
    ASSERT_EQ(Boxes().size(), 1u) << k.script;
    EXPECT_EQ(Boxes()[0],
              "Fehler: Vektordaten konnten nicht nach " + out + " geschrieben werden: " + k.reason);
    (void)w;
    app_.reset();
    // Each round expects exactly one box, so the script and its records are set up afresh before
    // the next program starts.
    win::SetAnswerScript(true);
  }
  // No converter next to the program at all.
  PxtwinStart s = WithConverter("");
  fs::remove(dir_ / "bin" / "convert");
  Start(s);
  Vectorised();
  Save(104, (dir_ / "x.dxf").string());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("der Konverter " + (dir_ / "bin" / "convert").string() +
                            " kann nicht gestartet werden (No such file or directory)"),
            std::string::npos)
      << Boxes()[0];
}

// The script sleeps in the background and waits, because a shell runs a trap only after its
// foreground command has ended, whereas wait is interrupted at once.
TEST_F(VectorSaveTest, AbbruchTypesCtrlCIntoTheSlowConverter) {
  const fs::path marker = dir_ / "interrupted";
  MainWindow& w = Start(WithConverter("trap 'echo yes > \"" + marker.string() +
                                      "\"; exit 130' INT\nsleep 20 &\nwait\n"));
  Vectorised();
  // Save blocks until the wait is over, so the abort comes from a timer armed beforehand. It finds
  // the open wait dialog by its resource name among the top-level windows.
  QTimer::singleShot(600, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<win::ResourceDialog*>(top);
      if (d && d->ResourceName() == "WAITDIALOGRC" && d->isVisible())
        d->OnCommand(win::IDCANCEL, 0);
    }
  });
  auto started = std::chrono::steady_clock::now();
  Save(101, (dir_ / "drawing.gem").string());
  // Far less than the script's 20 seconds, so the command can only have returned through the
  // abort.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // The converter writes its marker on its own time, perhaps after Save has returned, so the test
  // allows it up to 5 seconds.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(win::GetClipboardText(), std::string(1, '\x03'));
  EXPECT_FALSE(fs::exists(dir_ / "drawing.gem"));
  (void)w;
}

TEST_F(VectorSaveTest, AnotherWindowWithTheTaskTitleKeepsTheWaitOpen) {
  MainWindow& w = Start(WithConverter("echo out > \"$3\"\n"));
  Vectorised();
  QWidget other;
  other.setWindowTitle("Vektorkonvertierung");
  other.show();
  // The converter itself finishes at once, so only this window keeps the wait open. The timer
  // starts shortly before the clock does, which is why the check below asks for 650 ms and not
  // 700.
  QTimer::singleShot(700, &other, [&] { other.hide(); });
  auto started = std::chrono::steady_clock::now();
  Save(102, (dir_ / "drawing.wmf").string());
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(650));
  EXPECT_TRUE(Boxes().empty());
  (void)w;
}

// The user's road: a TIFF scan, Filter-2, CAD "normal", every format through
// the real converter; the DXF read back by a DXF library.
TEST_F(VectorSaveTest, ScanToEveryFormatWithTheRealConverter) {
  MainWindow& w = Start();
  Load(Strokes(), "scan.tif");
  win::PushAnswer({"Dialog FILTERALGOS", 101, ""});
  w.Command(shell::kCmdFilter);
  win::PushAnswer(Dialog("CT_VEKTOR", {{112, std::nullopt}, {win::IDOK, std::nullopt}}));
  w.Command(shell::kCmdVectorise);
  ASSERT_TRUE(app_->State().image.vectorFile);
  const char* names[] = {"a.gem", "a.wmf", "a.plt", "a.dxf", "a.eps", "a.gbr"};
  // The names follow the order of the format buttons, from 101 for GEM to 106 for Gerber.
  for (int i = 0; i < 6; ++i) {
    fs::path out = dir_ / names[i];
    Save(101 + i, out.string());
    // file_size throws for a missing file, so that case is counted as size 0 and fails as a normal
    // expectation.
    EXPECT_GT(fs::exists(out) ? fs::file_size(out) : 0, 20u) << names[i];
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  // The DXF as a DXF library reads it: the frame and the bar, as polylines
  // or single entities; what counts is their points.
  const fs::path script = dir_ / "count.py";
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // Python opens it. It counts the vertices of a polyline, and two points for any other entity.
  std::ofstream(script) << "import sys, ezdxf\n"
                           "msp = ezdxf.readfile(sys.argv[1]).modelspace()\n"
                           "print(sum(len(e.vertices) if e.dxftype() == 'POLYLINE' else 2\n"
                           "          for e in msp))\n";
  platform::ProgramResult r = platform::RunProgram({"/usr/bin/python3",
                                                    {script.string(), (dir_ / "a.dxf").string()},
                                                    dir_,
                                                    dir_ / "py.log",
                                                    true});
  ASSERT_TRUE(r.Succeeded()) << testsupport::ReadText(dir_ / "py.log");
  // Six is the least the drawing can have: four corners for the frame and two ends for the bar.
  EXPECT_GE(std::stol(testsupport::ReadText(dir_ / "py.log")), 6) << w.Status().Text();
}

}  // namespace
}  // namespace pixtra::pxtwin
