// Saving vectors and converting vector files through CONVERT.EXE from the
// format boxes and the name entry.

#include "editor/file_commands.h"

#include <gtest/gtest.h>

#include "editor_rig.h"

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

}  // namespace
}  // namespace pixtra::editor
