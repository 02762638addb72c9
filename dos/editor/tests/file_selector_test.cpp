// The file selector's lists over a directory with names of both cases.

#include "editor/file_selector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor_rig.h"

namespace pixtra::editor {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

TEST(FileSelector, FilesThenDirectoriesThenDrives) {
  test::Rig rig;
  fs::create_directories(rig.dir / "scans" / "Alt");
  fs::create_directories(rig.dir / "scans" / "NEU");
  // AAA.PCX would sort first if the mask let it through, and the name that does not fit 8.3 must
  // not be listed.
  for (const char* name : {"plan.tif", "Flansch.TIF", "AAA.PCX", "b.tif", "not an 8.3 name.tif"})
    std::ofstream(rig.dir / "scans" / name) << "x";

  const FileList tif = BuildFileList(rig.pc.dos, "c:\\scans", "*.tif", "");
  EXPECT_TRUE(tif.valid);
  EXPECT_EQ(tif.directory, "C:\\SCANS\\");
  // Upper-casing has to come before sorting: by host spelling "Flansch.TIF" would precede "b.tif",
  // since capitals have the lower character codes.
  EXPECT_EQ(tif.entries, (Entries{"B.TIF", "FLANSCH.TIF", "PLAN.TIF", "..\\", "ALT\\", "NEU\\"}));

  // Relative to the current directory; a mask nothing fits leaves the directories.
  ASSERT_EQ(rig.pc.dos.ChangeDirectory("\\SCANS"), 0);
  const FileList alt = BuildFileList(rig.pc.dos, "Alt", "*.IMG", "");
  EXPECT_EQ(alt.directory, "C:\\SCANS\\ALT\\");
  EXPECT_EQ(alt.entries, (Entries{"..\\"}));

  EXPECT_FALSE(BuildFileList(rig.pc.dos, "C:\\NIRGENDS\\", "*.TIF", "").valid);

  // The last argument has one place per drive letter, 26 in all, with a blank for an absent drive:
  // A stands at index 0 and C at 2.
  const FileList drives = BuildFileList(rig.pc.dos, "..\\", "*.TIF", "A C" + std::string(23, ' '));
  EXPECT_EQ(drives.directory, "");
  EXPECT_EQ(drives.entries, (Entries{"A:\\", "C:\\"}));
}

}  // namespace
}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

// Clicks are queued first and take effect while the choice function runs, so the script must be in
// place before that call.
struct FormatBox {
  test::Rig rig;
  FormatBox() { rig.Boot(3); }
  void Script(const std::string& s) {
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(s, message)) << message;
  }
  // Aims inside an 8 x 8 pixel text cell, so cell (17, 10) becomes pixel (139, 83).
  std::string Click(int column, int row) {
    return "move " + std::to_string(column * 8 + 3) + " " + std::to_string(row * 8 + 3) +
           "\nclick left\npolls 4\n";
  }
};

TEST(FormatChoice, ColumnsEntriesAndEmptyFields) {
  struct Case {
    int table;
    int column, row;  // text cell clicked
    int expected;
  };
  // Entries lie on every second row from row 10. The left column gives 1 + (row - 10) / 2, so row
  // 16 is 4; the right one starts at 11, so row 18 is 15.
  const Case cases[] = {
      {1, 17, 10, 1}, {1, 38, 16, 4},  {1, 41, 18, 15}, {1, 50, 28, 20},
      {0, 20, 24, 8}, {1, 20, 28, 10}, {1, 45, 10, 11},
  };
  for (const Case& c : cases) {
    FormatBox b;
    b.Script(b.Click(c.column, c.row));
    EXPECT_EQ(ChooseFormat(b.rig.editor.Driver(), b.rig.editor.Mouse(), b.rig.editor.Dialog(),
                           c.table, "BILDDATEI SPEICHERN"),
              c.expected)
        << c.column << "," << c.row;
  }
  // Empty fields, a separator row and the load table's vector column do
  // nothing; a right click gives 0.
  FormatBox b;
  b.Script(b.Click(45, 20) + b.Click(45, 11) + b.Click(45, 10));
  std::string heading;
  // Queued ahead of the right click, so that the heading is read while the box is still open.
  b.rig.presenter.Call([&] { heading = b.rig.TextAt(46, 8, 13); });
  b.Script("click right\npolls 4\n");
  EXPECT_EQ(ChooseFormat(b.rig.editor.Driver(), b.rig.editor.Mouse(), b.rig.editor.Dialog(), 0,
                         "BILDDATEI LADEN"),
            0);
  EXPECT_EQ(heading, "Vektorformate");
}

TEST(FormatChoice, VectorColumnCountsTheRowsBelowIt) {
  // Entries start at row 12 here, so row 28 is 11 + (28 - 12) / 2 = 19. Row 22 is an empty field:
  // the left click chooses nothing and the right click behind it gives 0.
  const std::pair<int, int> cases[] = {{12, 11}, {20, 15}, {22, 0}, {28, 19}, {30, 20}};
  for (const auto& [row, expected] : cases) {
    FormatBox b;
    b.Script(b.Click(30, row) + "click right\npolls 4\n");
    EXPECT_EQ(ChooseVectorFormat(b.rig.editor.Driver(), b.rig.editor.Mouse(), b.rig.editor.Dialog(),
                                 "Quell-Format wählen"),
              expected)
        << row;
  }
}

TEST(FormatChoice, Screenshot) {
  const char* dir = std::getenv("PXT_SHOTS");
  if (dir == nullptr) GTEST_SKIP() << "PXT_SHOTS names where screenshots go";
  FormatBox b;
  b.rig.presenter.SetShotDirectory(dir);
  // The shot comes before the click, because choosing entry 15 ends the box.
  b.Script("polls 4\nshot format-choice.png\n" + b.Click(41, 18));
  ChooseFormat(b.rig.editor.Driver(), b.rig.editor.Mouse(), b.rig.editor.Dialog(), 1,
               "BILDDATEI SPEICHERN");
  EXPECT_EQ(b.rig.presenter.FailedShots(), 0);
}

}  // namespace
}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

TEST(FileNameEntry, FormatExtensionReplacesTheTypedOne) {
  struct Case {
    std::string typed, current;
    int format;  // save table
    std::string result, currentAfter;
  };
  // The name is cut at its first dot, so "teil.x.y" keeps just TEIL. A typed path becomes the
  // current directory even when no name follows and the result is empty. A missing backslash is
  // added in the result only.
  const Case cases[] = {
      {"C:\\X\\PLAN.BMP", "C:\\", 4, "C:\\X\\PLAN.TIF", "C:\\X\\"},
      {"plan", "C:\\SCANS\\", 13, "C:\\SCANS\\PLAN.PLT", "C:\\SCANS\\"},
      {"a:teil.x.y", "C:\\", 14, "A:TEIL.DXF", "A:"},
      {"C:\\SCANS\\", "C:\\", 3, "", "C:\\SCANS\\"},
      {"teil", "C:\\SCANS", 1, "C:\\SCANS\\TEIL.IMG", "C:\\SCANS"},
  };
  for (const Case& c : cases) {
    std::string current = c.current;
    EXPECT_EQ(ComposeFileName(c.typed, FormatExtension(1, c.format), current), c.result) << c.typed;
    EXPECT_EQ(current, c.currentAfter) << c.typed;
  }
}

}  // namespace
}  // namespace pixtra::editor
