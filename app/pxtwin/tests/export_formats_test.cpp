// Command 1004 with the format list of built-in and plug-in formats, and the
// host mode's end: the transfer to a test host.

#include <QListWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "../src/format_dialog.h"
#include "export/host_link.h"
#include "platform/win/dde.h"
#include "pxtwin_fixture.h"
#include "testsupport/spawned_program.h"
#include "vectoriser/vaf_reader.h"

namespace pixtra::pxtwin {
namespace {

namespace fs = std::filesystem;
using Step = win::Answer::Step;

// Keeps messages in the same "caption: text" form as Boxes(), without opening a window.
struct Collected : vexport::UserMessages {
  void Show(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + ": " + text);
  }
  std::vector<std::string> boxes;
};

class ExportFormatsTest : public PxtwinTest {
 protected:
  // Needs a started program. The queued step presses OK in CT_VEKTOR, and the resulting vector
  // file is what the export commands work on. A failed assertion here leaves only this helper; the
  // calling test goes on.
  void Vectorised(int w = 120, int h = 80) {
    Load(Drawing(w, h), "scan.bmp");
    win::PushAnswer(Dialog("CT_VEKTOR", {{win::IDOK, std::nullopt}}));
    app_->Window().Command(shell::kCmdVectorise);
    ASSERT_TRUE(app_->State().image.vectorFile);
  }
  // The dialog's lines for a filter path.
  std::vector<std::string> Lines(const fs::path& filterPath) {
    // Builds the dialog directly, without a running program or a modal loop, so only what the
    // constructor fills in is seen.
    win::ModuleResources resources(ProgramResources());
    auto tmpl = resources.LoadDialog("PLUGIN");
    EXPECT_TRUE(tmpl);
    int32_t x = 0, y = 0;
    FormatChoice choice;
    Collected boxes;
    FormatDialog dialog(*tmpl, nullptr, filterPath.string(), 3, x, y, choice, boxes);
    // The constructor sets the resolution as well as the text: 300 dots per inch are 300 / 0.0254
    // = 11811 pixels per metre.
    EXPECT_EQ(x, 11811);
    EXPECT_EQ(dialog.ItemText(107), "300");
    return dialog.Lines();
  }
};

// Compared in full and also used as the text to select, so order and blanks count. The five
// leading blanks take the place of " p  " on plug-in lines.
const std::vector<std::string> kBuiltIn = {
    "     GEM Metafile      *.GEM", "     Window Metafile   *.WMF", "     HPGL / Plotter    *.PLT",
    "     CAD Format        *.DXF", "     Encap. Postscript *.EPS", "     Gerber Plot       *.GBR"};

TEST_F(ExportFormatsTest, ListHoldsBuiltInLinesThenPluginsLastFoundFirst) {
  // A folder without plug-ins leaves just the six built-in lines, which is the base for the counts
  // below.
  fs::create_directories(dir_ / "empty");
  EXPECT_EQ(Lines(dir_ / "empty"), kBuiltIn);
  fs::create_directories(dir_ / "two");
  const fs::path plugins = fs::path(PIXTRA_BIN_DIR) / ".." / "tests" / "plugins";
  for (const char* name : {"alpha.dlv", "beta.dlv"})
    fs::copy_file(plugins / name, dir_ / "two" / name);
  std::vector<std::string> lines = Lines(dir_ / "two");
  // Six built-in lines and two plug-ins make 8, so the plug-ins start at index 6.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], " p  beta  (*.b1,*.b2)");
  EXPECT_EQ(lines[7], " p  alpha  (*.alpha)");
  // Our own plug-ins sit beside the program, the default filter path.
  lines = Lines(PIXTRA_BIN_DIR);
  // Searched for rather than indexed, so other plug-ins in the program's folder do not matter.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " p  SVG  (*.svg)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " p  PDF  (*.pdf)"), lines.end());
}

TEST_F(ExportFormatsTest, OkWithoutALineKeepsTheDialogOpen) {
  Start();
  Vectorised();
  // The OK step does not close the dialog; the script's default result, IDCANCEL, then ends it.
  win::PushAnswer(Dialog("PLUGIN", {{win::IDOK, std::nullopt}}));
  app_->Window().Command(shell::kCmdExportFormats);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "Hinweis: Wählen Sie einen Filter aus.");
  // No save dialog followed.
  EXPECT_NE(win::ShownModals().back().what, "SaveFile");
}

TEST_F(ExportFormatsTest, PluginFormatsWriteThroughTheirLibraries) {
  Start();
  Vectorised();
  for (const char* ext : {"svg", "pdf"}) {
    SCOPED_TRACE(ext);
    std::string upper = ext[0] == 's' ? "SVG" : "PDF";
    fs::path out = dir_ / ("out." + std::string(ext));
    // Step 4 picks the list line by its exact text, and the next one presses OK. The save dialog's
    // answer is queued second because it opens second.
    win::PushAnswer(
        Dialog("PLUGIN", {{4, " p  " + upper + "  (*." + ext + ")"}, {win::IDOK, std::nullopt}}));
    win::PushAnswer({"SaveFile", win::IDOK, out.string()});
    app_->Window().Command(shell::kCmdExportFormats);
    EXPECT_EQ(Boxes().back(), "Eport-Meldung: Daten wurde exportiert");
    std::string text = testsupport::ReadText(out);
    EXPECT_EQ(text.substr(0, 5), ext[0] == 's' ? "<?xml" : "%PDF-");
    // A line-to command in each format's own notation shows that paths were written, not just a
    // header.
    EXPECT_NE(text.find(ext[0] == 's' ? "\nL " : " l\n"), std::string::npos);
    EXPECT_EQ(app_->State().config.lastDir, dir_.string());
  }
  // After both exports nothing may be left allocated on the program's heap.
  EXPECT_EQ(app_->State().heap.Count(), 0u);
}

// A built-in line runs the converter as command 104 does, with this dialog's scale.
TEST_F(ExportFormatsTest, BuiltInLineRunsTheConverterWithTheDialogsScale) {
  fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "convert") << "#!/bin/sh\necho \"$@\" > '" << (dir_ / "args").string()
                                 << "'\necho out > \"$3\"\n";
  fs::permissions(bin / "convert", fs::perms::owner_all);
  std::ofstream(bin / "convert.pif") << "[Program]\nTitle=Vektorkonvertierung\n";
  PxtwinStart s = Options();
  // The converter is found beside the program, so the program path points into the folder with the
  // script.
  s.programPath = (bin / "pxtwin").string();
  Start(s);
  Vectorised();
  const std::string out = (dir_ / "drawing.dxf").string();
  // Step 107 changes the resolution before the line is chosen and OK pressed. Index 3 is the DXF
  // line.
  win::PushAnswer(Dialog("PLUGIN", {{107, "150"}, {4, kBuiltIn[3]}, {win::IDOK, std::nullopt}}));
  win::PushAnswer({"SaveFile", win::IDOK, out});
  app_->Window().Command(shell::kCmdExportFormats);
  const shell::PxtwinConfig& c = app_->State().config;
  EXPECT_EQ(testsupport::ReadText(dir_ / "args"),
            "VD " + c.vectorWorkFile + " " + out + " -s:" + c.installDir + "/convert.inf\n");
  // Boxes()[0] is evaluated only if the check fails, so an empty list does no harm.
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  auto vaf = vectoriser::ReadVafFile(c.vectorWorkFile);
  ASSERT_TRUE(vaf.ok);
  // The dialog's value reaches the vector work file: 150 / 0.0254 = 5905.5, cut to 5905, not
  // rounded up.
  EXPECT_EQ(vaf.document.resolution.xPixelsPerMetre, 5905);
}

// The host link with a test host in a runtime folder of the test's own.
class HostModeTest : public ExportFormatsTest {
 protected:
  void SetUp() override {
    // The base class creates dir_, so it has to run before the runtime folder is made in it.
    ExportFormatsTest::SetUp();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty string stands for a variable that was not set; TearDown then removes it again.
    saved_ = runtime ? runtime : "";
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  }
  void TearDown() override {
    // The environment is put back first, so the variable no longer points into dir_ when the base
    // class deletes that folder.
    if (saved_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    ExportFormatsTest::TearDown();
  }
  std::unique_ptr<testsupport::SpawnedProgram> StartHost() {
    testsupport::SpawnOptions options;
    options.err = dir_ / "host.err";
    auto host = std::make_unique<testsupport::SpawnedProgram>(
        fs::path(PIXTRA_BIN_DIR) / "cutora_testhost",
        std::vector<std::string>{"--out", (dir_ / "received").string(), "--wait", "20000"},
        options);
    // Waits at most 500 x 10 ms, 5 seconds, for the host's service path to appear. On a timeout
    // the host is returned all the same, and the failure shows in the test that uses it.
    for (int i = 0; i < 500 && !fs::exists(win::DdeServicePath(vexport::kHostService)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return host;
  }
  MainWindow& StartHostMode() {
    PxtwinStart s = Options();
    s.hostMode = true;
    s.skipAbout = true;
    return Start(s);
  }
  std::string saved_;
};

TEST_F(HostModeTest, EndHandsVectorsAndRasterToTheHost) {
  // The host must be listening before the end command tries to connect.
  auto host = StartHost();
  MainWindow& w = StartHostMode();
  Vectorised(100, 10);
  win::PushAnswer(Dialog("UEBERGEBEN", {{win::IDOK, std::nullopt}}));
  w.Command(shell::kCmdEnd);
  // Waiting for the host to exit also makes sure its files are complete before they are read
  // below.
  EXPECT_EQ(host->Wait(), 0) << testsupport::ReadText(dir_ / "host.err");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(testsupport::ReadText(dir_ / "received" / "name.txt"), (dir_ / "scan.bmp").string());
  EXPECT_EQ(testsupport::ReadText(dir_ / "received" / "dib.bin").size(), 1232u);
  std::string path = testsupport::ReadText(dir_ / "received" / "path.txt");
  EXPECT_EQ(path.substr(0, 2), "M ");
  // The header "P4\n100 10\n" is exactly 10 characters long and carries the image's width and
  // height.
  EXPECT_EQ(testsupport::ReadText(dir_ / "received" / "bitmap.pbm").substr(0, 10), "P4\n100 10\n");
}

TEST_F(HostModeTest, EndWithoutHostOrRasterStaysOpen) {
  MainWindow& w = StartHostMode();
  // Without an image the hint comes before UEBERGEBEN opens, so no answer is queued.
  w.Command(shell::kCmdEnd);
  EXPECT_EQ(Boxes().back(), "Hinweis: Keine Rasterdaten vorhanden");
  Load(Drawing(40, 20), "scan.bmp");
  // Answering No still leads to a connection attempt, which fails because this test starts no
  // host. The window must survive that.
  win::PushAnswer(Dialog("UEBERGEBEN", {{win::IDNO, std::nullopt}}));
  w.Command(shell::kCmdEnd);
  EXPECT_EQ(Boxes().back(), "DDE Connect Error: No conversation established.");
  EXPECT_TRUE(w.isVisible());
  // Abbrechen keeps the program as it is, without asking the host.
  size_t shown = Boxes().size();
  win::PushAnswer(Dialog("UEBERGEBEN", {{win::IDCANCEL, std::nullopt}}));
  w.Command(shell::kCmdEnd);
  // An unchanged count shows that no connection was tried, since an attempt without a host adds an
  // error box.
  EXPECT_EQ(Boxes().size(), shown);
  EXPECT_TRUE(w.isVisible());
}

TEST_F(HostModeTest, HostBitmapOf33By5BecomesTheImage) {
  raster::RasterState state;
  std::string path = (dir_ / "host.pbm").string();
  // Written with a state of its own, because the program does not exist yet and reads the file
  // while starting.
  ASSERT_TRUE(raster::SaveRasterFile(state, Drawing(33, 5), path));
  PxtwinStart s = Options();
  s.hostMode = true;
  s.skipAbout = true;
  s.hostBitmap = path;
  Start(s);
  const raster::RasterImage& image = app_->State().image;
  ASSERT_TRUE(image.HasImage());
  // 33 pixels need 5 bytes, rounded up to an even 6, and 6 x 5 rows give 30. A width just past 32
  // shows the difference from rows padded to 4 bytes, which would take 8.
  EXPECT_EQ(image.bytesPerRow, 6);
  EXPECT_EQ(image.info->biSizeImage, 30u);
  EXPECT_EQ(image, Drawing(33, 5));
}

}  // namespace
}  // namespace pixtra::pxtwin
