// Saving vectors and converting vector files through CONVERT.EXE from the
// format boxes and the name entry.

#include "editor/file_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "editor_rig.h"
#include "raster/raster_codecs.h"

namespace pixtra::editor {
namespace {

struct CommandRig {
  test::Rig rig;
  CommandRig() {
    rig.Boot(3);
    rig.pc.dos.SetProgramDirectory(PIXTRA_BIN_DIR);
  }
  void Script(const std::string& s) {
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(s, message)) << message;
  }
  static std::string Click(int column, int row) {
    return "move " + std::to_string(column * 8 + 3) + " " + std::to_string(row * 8 + 3) +
           "\nclick left\npolls 4\n";
  }
  // Chooses entry `k` of the format box's left column, types `name` after
  // the preset and ends the entry.
  void ChooseAndName(int k, const std::string& name, const std::string& after = "", int erase = 0) {
    std::string keys;
    for (int i = 0; i < erase; ++i) keys += "key backspace\n";
    Script(Click(20, 8 + 2 * k) + "polls 4\n" + keys + "text " + name + "\nkey enter\npolls 4\n" +
           after);
  }
  // The image work file as the store holds it, and its metrics.
  std::string WorkFileBytes() {
    std::ifstream in(rig.pc.dos.Resolve(rig.editor.Store().WorkFile()).host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string Look(int column, int row, int length) {
    std::string seen;
    rig.presenter.Call([&, column, row, length] { seen = rig.TextAt(column, row, length); });
    return seen;
  }
};

TEST(FileCommands, SameFormatsAndUnsupportedPairsAreRefused) {
  {
    CommandRig r;
    r.Script(CommandRig::Click(30, 12) + CommandRig::Click(30, 12) + "polls 4\n");
    const std::string seen = r.Look(13, 22, 54);
    r.Script("click left\n");
    ConvertVectors(r.rig.editor, 20);
    EXPECT_EQ(seen, "Quell- und Ziel-Format sind gleich, keine Umwandlung !");
  }
  {
    CommandRig r;
    r.Script(CommandRig::Click(30, 28) + "polls 4\n");  // "Vektor-Bitmap" as the source
    const std::string seen = r.Look(13, 22, 54);
    r.Script("click left\n");
    ConvertVectors(r.rig.editor, 19);
    EXPECT_EQ(seen, "Die ausgewählte Konvertierung wird nicht unterstützt !");
  }
}

TEST(FileCommands, ConverterErrorIsReported) {
  CommandRig r;
  // DXF to EPS of a file that is not there: the converter's own exit code.
  r.Script(CommandRig::Click(30, 18) + CommandRig::Click(30, 20) +
           "polls 4\ntext FEHLT\nkey enter\npolls 40\nkey enter\npolls 40\n");
  const std::string seen = r.Look(23, 38, 32);
  r.Script("click left\n");
  ConvertVectors(r.rig.editor, 20);
  SCOPED_TRACE(r.rig.console);
  EXPECT_EQ(seen.substr(0, 28), "# FEHLER BEIM KONVERTIEREN! ");
  EXPECT_FALSE(std::filesystem::exists(r.rig.dir / "FEHLT.EPS"));
}

TEST(FileCommands, SavingWithoutAnImageSaysSo) {
  CommandRig r;
  r.Script(CommandRig::Click(45, 16) + "polls 4\n");
  const std::string seen = r.Look(27, 22, 26);
  r.Script("click left\n");
  SaveImage(r.rig.editor);
  EXPECT_EQ(seen, "Es ist kein Bild geladen .");
}

// A 21 x 9 drawing (not a whole number of bytes wide) with a frame, a
// diagonal and a dot, so that row order, bit order and the last byte count.
bool Drawing(int x, int y) {
  return x == 0 || y == 0 || x == 20 || y == 8 || x == 2 * y || (x == 17 && y == 3);
}

struct PixelFormatCase {
  const char* name;
  int saveEntry;
  int loadEntry;
  const char* file;
  // GEM IMG keeps whole micrometres per pixel; -1: the format has no
  // resolution, it comes back as 0.
  int dpiTolerance;
};

TEST(FileCommands, EveryPixelFormatIsWrittenAndReadBack) {
  const PixelFormatCase cases[] = {
      {"GEM IMG", 1, 1, "PLAN.IMG", 4},
      {"PCX", 2, 2, "PLAN.PCX", 0},
      {"TIFF ungepackt", 3, 3, "PLAN.TIF", 1},
      {"TIFF gepackt", 4, 3, "PLAN.TIF", 1},
      {"DAT", 6, 5, "PLAN.DAT", 0},
      {"PAC", 5, 4, "PLAN.PAC", 0},
      {"Windows BMP", 7, 7, "PLAN.BMP", 1},
      {"Windows BMP through the OS/2 entry", 7, 8, "PLAN.BMP", 1},
      {"OS/2 1.x BMP", 8, 8, "PLAN.BMP", -1},
      {"OS/2 1.x BMP through the Windows entry", 8, 7, "PLAN.BMP", -1},
      {"OS/2 2.x BMP", 9, 8, "PLAN.BMP", 1},
  };
  for (const PixelFormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRig r;
    r.rig.editor.State().currentDirectory = "C:\\";
    ASSERT_TRUE(r.rig.Image(21, 9, Drawing, 300));
    const std::string original = r.WorkFileBytes();
    const ImageMetrics before = r.rig.editor.Store().Metrics();

    r.ChooseAndName(c.saveEntry, "PLAN");
    SaveImage(r.rig.editor);
    ASSERT_TRUE(std::filesystem::exists(r.rig.dir / c.file));
    EXPECT_EQ(r.rig.editor.State().imageFileName, std::string("C:\\") + c.file);

    r.rig.editor.Store().ResetImage();
    r.ChooseAndName(c.loadEntry, "PLAN");
    LoadImage(r.rig.editor);
    const ImageMetrics& after = r.rig.editor.Store().Metrics();
    EXPECT_EQ(after.width, 21);
    EXPECT_EQ(after.height, 9);
    const int dpi = c.dpiTolerance < 0 ? 0 : before.dpiX;
    EXPECT_NEAR(after.dpiX, dpi, std::max(c.dpiTolerance, 0));
    EXPECT_NEAR(after.dpiY, dpi, std::max(c.dpiTolerance, 0));
    EXPECT_EQ(r.WorkFileBytes(), original);
    EXPECT_EQ(r.rig.editor.State().imageFileName, std::string("C:\\") + c.file);
  }
}

// The full-view PCX of an image wider than the screen is the full view the
// store shows (Wf x Hf); of a small one, the image itself.
TEST(FileCommands, FullViewPcxHoldsTheFullView) {
  for (const int width : {1300, 100}) {
    SCOPED_TRACE(width);
    CommandRig r;
    r.rig.editor.State().currentDirectory = "C:\\";
    ASSERT_TRUE(r.rig.Image(
        width, 60, [](int x, int y) { return (x / 3 + y) % 7 == 0; }, 300));
    r.ChooseAndName(10, "VOLL");
    SaveImage(r.rig.editor);
    const ImageStore& store = r.rig.editor.Store();
    raster::RasterState state;
    raster::RasterDesc d;
    ASSERT_TRUE(raster::ReadPcxFile(state, (r.rig.dir / "VOLL.PCX").string(), d));
    ASSERT_EQ(d.width, store.FullWidth());
    ASSERT_EQ(d.height, store.FullHeight());
    EXPECT_EQ(d.width, width > 640 ? 640 : width);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        ASSERT_EQ(d.bits[static_cast<size_t>(y * d.bytesPerRow + x / 8)] & bit,
                  store.FullView()[static_cast<size_t>(y * kViewBytesPerRow + x / 8)] & bit)
            << x << "," << y;
      }
  }
}

TEST(FileCommands, SkeletonFileLoadsAsDat) {
  CommandRig r;
  r.rig.editor.State().currentDirectory = "C:\\";
  ASSERT_TRUE(r.rig.Image(21, 9, Drawing));
  const std::string original = r.WorkFileBytes();
  r.ChooseAndName(6, "MOVE");
  SaveImage(r.rig.editor);
  std::filesystem::rename(r.rig.dir / "MOVE.DAT", r.rig.dir / "MOVE.SKL");
  r.rig.editor.Store().ResetImage();
  r.ChooseAndName(6, "MOVE");
  LoadImage(r.rig.editor);
  EXPECT_EQ(r.WorkFileBytes(), original);
}

TEST(FileCommands, FailedLoadKeepsTheCurrentImage) {
  struct Case {
    const char* name;
    const char* content;  // null: no file at all
    int column, row, length;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", nullptr, 27, 38, 28, "Kann Datei nicht finden ...."},
      {"not a PCX", "kein Bild", 23, 38, 32, "# FEHLER BEIM EINLESEN #   (  11)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandRig r;
    r.rig.editor.State().currentDirectory = "C:\\";
    r.rig.editor.State().imageFileName = "C:\\ALT.PCX";
    ASSERT_TRUE(r.rig.Image(21, 9, Drawing));
    const std::string original = r.WorkFileBytes();
    if (c.content) std::ofstream(r.rig.dir / "BAD.PCX") << c.content;
    r.rig.editor.State().vectors.lineCount = 5;
    r.rig.editor.State().specialVectorisation = true;
    r.ChooseAndName(2, "BAD", "polls 4\n");
    const std::string seen = r.Look(c.column, c.row, c.length);
    r.Script("click left\n");
    LoadImage(r.rig.editor);
    EXPECT_EQ(seen, std::string(c.message).substr(0, static_cast<size_t>(c.length)));
    EXPECT_EQ(r.rig.editor.Store().Metrics().width, 21);
    EXPECT_EQ(r.WorkFileBytes(), original);
    EXPECT_EQ(r.rig.editor.State().imageFileName, "C:\\ALT.PCX");
    EXPECT_EQ(r.rig.editor.State().vectors.lineCount, 5);  // and its vectors
    EXPECT_TRUE(r.rig.editor.State().specialVectorisation);
  }
}

// A new image has no vectors yet, whichever vectoriser made the old ones:
// showing says so, and a vector save does not write the old drawing under
// the new image's name.
TEST(FileCommands, LoadedImageStartsWithoutVectors) {
  for (const bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "after a trace run" : "after the own vectorisation");
    CommandRig r;
    r.rig.editor.State().currentDirectory = "C:\\";
    ASSERT_TRUE(r.rig.Image(21, 9, Drawing));
    r.ChooseAndName(2, "NEU");
    SaveImage(r.rig.editor);
    VectorState& v = r.rig.editor.State().vectors;
    v.lineCount = 12;
    v.polylineCount = 3;
    v.extentX = 20;
    v.extentY = 8;
    r.rig.editor.State().specialVectorisation = traced;
    r.ChooseAndName(2, "NEU");
    LoadImage(r.rig.editor);
    EXPECT_EQ(r.rig.editor.State().imageFileName, "C:\\NEU.PCX");
    EXPECT_EQ(v.lineCount, 0);
    EXPECT_EQ(v.polylineCount, 0);
    EXPECT_EQ(v.extentX, 0);
    EXPECT_FALSE(r.rig.editor.State().specialVectorisation);
    r.Script("polls 4\n");
    const std::string notice = r.Look(27, 22, 28);
    r.Script("click left\n");
    r.rig.editor.Dispatch(18);
    EXPECT_EQ(notice, "Keine Vektordaten vorhanden!");
    r.Script(CommandRig::Click(45, 16) + "polls 4\n");  // DXF
    const std::string refused = r.Look(27, 40, 28);
    r.Script("click left\n");
    SaveImage(r.rig.editor);
    EXPECT_EQ(refused, "Keine Vektordaten vorhanden!");
    EXPECT_FALSE(std::filesystem::exists(r.rig.dir / "NEU.DXF"));
  }
}

TEST(FileCommands, OverwriteQuestionAndFailedSave) {
  CommandRig r;
  r.rig.editor.State().currentDirectory = "C:\\";
  ASSERT_TRUE(r.rig.Image(21, 9, Drawing));
  // "N" keeps the old file untouched.
  std::ofstream(r.rig.dir / "PLAN.PCX") << "alt";
  r.ChooseAndName(2, "PLAN", "polls 4\nkey N\npolls 4\n");
  SaveImage(r.rig.editor);
  {
    std::ifstream in(r.rig.dir / "PLAN.PCX");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alt");
  }
  // A target the writer cannot replace (a directory of that name) is reported
  // and stays as it was; no half-written file is left behind.
  std::filesystem::create_directory(r.rig.dir / "DIR.BMP");
  std::ofstream(r.rig.dir / "DIR.BMP" / "INNEN") << "x";
  r.rig.editor.State().imageFileName = "C:\\ALT.BMP";
  r.ChooseAndName(7, "DIR", "polls 4\nkey J\npolls 4\n", 3);
  const std::string seen = r.Look(23, 38, 32);
  r.Script("click left\n");
  SaveImage(r.rig.editor);
  EXPECT_EQ(seen, "# FEHLER BEIM ABSPEICHERN! #   (");
  EXPECT_TRUE(std::filesystem::is_directory(r.rig.dir / "DIR.BMP"));
  EXPECT_TRUE(std::filesystem::exists(r.rig.dir / "DIR.BMP" / "INNEN"));
  EXPECT_EQ(r.rig.editor.State().imageFileName, "C:\\ALT.BMP");
  for (const auto& entry : std::filesystem::directory_iterator(r.rig.dir)) {
    const std::string n = entry.path().filename().string();
    EXPECT_TRUE(n == "PLAN.PCX" || n == "DIR.BMP" || n == "PXT$$$$1.PXT") << n;
  }
}

// Only a directory in the name field opens the file selector there with the
// format's mask; a chosen file is loaded, no choice asks for the name again.
TEST(FileCommands, TypedDirectoryOpensTheSelector) {
  struct Case {
    const char* what;
    std::string afterFormat;  // keys from the name field on
    std::string name, directory;
  };
  const Case cases[] = {
      {"chosen in the selector", "text SCANS\\\nkey enter\npolls 4\nkey P\nkey enter\npolls 4\n",
       "C:\\SCANS\\PLAN.PCX", "C:\\SCANS\\"},
      {"selector left, name typed",
       "key enter\npolls 4\nkey esc\npolls 4\ntext SCANS\\PLAN\nkey enter\npolls 4\n",
       "C:\\SCANS\\PLAN.PCX", "C:\\SCANS\\"},
      {"selector left, entry cancelled", "key enter\npolls 4\nclick right\npolls 4\nclick right\n",
       "C:\\ALT.PCX", "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandRig r;
    r.rig.editor.State().currentDirectory = "C:\\";
    std::filesystem::create_directories(r.rig.dir / "SCANS" / "Alt");
    std::ofstream(r.rig.dir / "SCANS" / "Kaputt.pcx") << "kein Bild";
    ASSERT_TRUE(r.rig.Image(21, 9, Drawing, 300));
    const std::string drawing = r.WorkFileBytes();
    r.ChooseAndName(2, "SCANS\\PLAN");
    SaveImage(r.rig.editor);
    ASSERT_TRUE(std::filesystem::exists(r.rig.dir / "SCANS" / "PLAN.PCX"));

    r.rig.editor.State().currentDirectory = "C:\\";
    r.rig.editor.State().imageFileName = "C:\\ALT.PCX";
    ASSERT_TRUE(r.rig.Image(5, 5, [](int, int) { return true; }));
    const std::string other = r.WorkFileBytes();
    r.Script(CommandRig::Click(20, 12) + "polls 4\n" + c.afterFormat);
    LoadImage(r.rig.editor);
    EXPECT_EQ(r.rig.editor.State().imageFileName, c.name);
    EXPECT_EQ(r.rig.editor.State().currentDirectory, c.directory);
    EXPECT_EQ(r.WorkFileBytes(), c.name == "C:\\ALT.PCX" ? other : drawing);
  }
}

// Saving to a file chosen in the selector asks before it overwrites it.
TEST(FileCommands, SaveToAFileChosenInTheSelector) {
  CommandRig r;
  r.rig.editor.State().currentDirectory = "C:\\";
  r.rig.editor.State().imageFileName = "C:\\PLAN.PCX";
  std::filesystem::create_directories(r.rig.dir / "SCANS");
  std::ofstream(r.rig.dir / "SCANS" / "ALT.PCX") << "alt";
  ASSERT_TRUE(r.rig.Image(21, 9, Drawing, 300));
  // The preset "C:\PLAN" loses its name; the selector lists SCANS.
  r.ChooseAndName(2, "SCANS\\", "polls 4\nkey A\npolls 4\nkey enter\npolls 4\nkey J\npolls 4\n", 4);
  SaveImage(r.rig.editor);
  EXPECT_EQ(r.rig.editor.State().imageFileName, "C:\\SCANS\\ALT.PCX");
  raster::RasterState state;
  raster::RasterDesc d;
  ASSERT_TRUE(raster::ReadPcxFile(state, (r.rig.dir / "SCANS" / "ALT.PCX").string(), d));
  EXPECT_EQ(d.width, 21);
}

TEST(FileCommands, SourceOfAConversionIsListedWithItsFormatsMask) {
  CommandRig r;
  r.rig.editor.State().currentDirectory = "C:\\";
  // "Vektor-Bitmap" from DXF: Enter on the preset directory.
  r.Script(CommandRig::Click(30, 18) + "polls 4\nkey enter\npolls 4\n");
  const std::string header = r.Look(13, 11, 15);
  r.Script("key esc\npolls 4\nclick right\n");
  ConvertVectors(r.rig.editor, 19);
  EXPECT_EQ(header, "Pfad = C:\\*.DXF");
}

}  // namespace
}  // namespace pixtra::editor
