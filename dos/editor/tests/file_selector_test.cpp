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
  for (const char* name : {"plan.tif", "Flansch.TIF", "AAA.PCX", "b.tif", "not an 8.3 name.tif"})
    std::ofstream(rig.dir / "scans" / name) << "x";

  const FileList tif = BuildFileList(rig.pc.dos, "c:\\scans", "*.tif", "");
  EXPECT_TRUE(tif.valid);
  EXPECT_EQ(tif.directory, "C:\\SCANS\\");
  EXPECT_EQ(tif.entries, (Entries{"B.TIF", "FLANSCH.TIF", "PLAN.TIF", "..\\", "ALT\\", "NEU\\"}));

  // Relative to the current directory; a mask nothing fits leaves the directories.
  ASSERT_EQ(rig.pc.dos.ChangeDirectory("\\SCANS"), 0);
  const FileList alt = BuildFileList(rig.pc.dos, "Alt", "*.IMG", "");
  EXPECT_EQ(alt.directory, "C:\\SCANS\\ALT\\");
  EXPECT_EQ(alt.entries, (Entries{"..\\"}));

  EXPECT_FALSE(BuildFileList(rig.pc.dos, "C:\\NIRGENDS\\", "*.TIF", "").valid);

  // The directory "..\" on its own asks for the drive list, not for a parent: the current
  // directory is still \SCANS here, whose parent would be the root. The last argument has 26
  // places, one per letter, with a blank for a drive that is absent, so "A C" gives A: and C: but
  // no B:.
  const FileList drives = BuildFileList(rig.pc.dos, "..\\", "*.TIF", "A C" + std::string(23, ' '));
  EXPECT_EQ(drives.directory, "");
  EXPECT_EQ(drives.entries, (Entries{"A:\\", "C:\\"}));
}

// The directory is named as DOS names it: '/' separates, trailing blanks
// go, and a drive that is not there leaves nothing to list.
TEST(FileSelector, DirectoryNamedAsDosNamesIt) {
  test::Rig rig;
  fs::create_directories(rig.dir / "scans" / "Alt");
  ASSERT_EQ(rig.pc.dos.ChangeDirectory("\\SCANS"), 0);
  struct Case {
    std::string directory;
    bool valid;
    std::string listed;
  };
  // ALT without a leading separator starts from the current directory \SCANS, and a path without a
  // drive takes C:. The fourth case climbs three levels from a directory only two deep; the extra
  // ".." stays at the root, so the path still ends at C:\SCANS\.
  const Case cases[] = {
      {"c:/scans/alt/", true, "C:\\SCANS\\ALT\\"},
      {"/SCANS/ALT", true, "C:\\SCANS\\ALT\\"},
      {"ALT  \\", true, "C:\\SCANS\\ALT\\"},
      {"C:\\SCANS\\ALT\\..\\..\\..\\SCANS\\.\\", true, "C:\\SCANS\\"},
      {"Q:\\", false, ""},
  };
  for (const Case& c : cases) {
    const FileList list = BuildFileList(rig.pc.dos, c.directory, "*.TIF", "");
    EXPECT_EQ(list.valid, c.valid) << c.directory;
    EXPECT_EQ(list.directory, c.listed) << c.directory;
  }
}

}  // namespace
}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

struct FormatBox {
  test::Rig rig;
  FormatBox() { rig.Boot(3); }
  // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the
  // calling test runs on with the script not added.
  void Script(const std::string& s) {
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(s, message)) << message;
  }
  // Turns a text cell into a pointer position three pixels inside its 8 by 8 square, so that
  // rounding at a cell edge plays no part: cell (17, 10) becomes "move 139 83". The polls at the
  // end separate this click from the next script step.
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
  // Entries lie on every second text row from row 10, ten to a column, so the number is (row - 10)
  // / 2 + 1, plus 10 in the right column. Row 24 on the left gives 8; row 18 on the right gives 4
  // + 1 + 10 = 15. Columns 38 and 41 lie on either side of the division.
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
  // Runs as a script step between the ignored clicks and the right click, while ChooseFormat still
  // has its box on the screen. Reading the heading after the call returned would be too late.
  b.rig.presenter.Call([&] { heading = b.rig.TextAt(46, 8, 13); });
  b.Script("click right\npolls 4\n");
  EXPECT_EQ(ChooseFormat(b.rig.editor.Driver(), b.rig.editor.Mouse(), b.rig.editor.Dialog(), 0,
                         "BILDDATEI LADEN"),
            0);
  EXPECT_EQ(heading, "Vektorformate");
}

TEST(FormatChoice, VectorColumnCountsTheRowsBelowIt) {
  // This box starts one entry lower than the two-column one: the number is (row - 12) / 2 + 11, so
  // row 20 gives 15 and row 30 gives 20. Row 22 would be 16, but a click there chooses nothing.
  const std::pair<int, int> cases[] = {{12, 11}, {20, 15}, {22, 0}, {28, 19}, {30, 20}};
  for (const auto& [row, expected] : cases) {
    FormatBox b;
    // The right click matters only when the left one was ignored, as on row 22: it then ends the
    // box with 0 instead of leaving the call waiting.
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
  // The shot has to come before the click, because the click on entry 15 closes the box and lets
  // ChooseFormat return.
  b.Script("polls 4\nshot format-choice.png\n" + b.Click(41, 18));
  ChooseFormat(b.rig.editor.Driver(), b.rig.editor.Mouse(), b.rig.editor.Dialog(), 1,
               "BILDDATEI SPEICHERN");
  // Only the writing of the picture is checked; its content is compared with nothing, and the
  // chosen number is dropped.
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
  // A typed path replaces the current directory, a bare name leaves it alone. The typed extension
  // goes from the first dot on, so "a:teil.x.y" becomes A:TEIL.DXF. A path without a name gives an
  // empty result but still changes the directory. In the last case the missing backslash is added
  // in the result only, not in the current directory.
  const Case cases[] = {
      {"C:\\X\\PLAN.BMP", "C:\\", 4, "C:\\X\\PLAN.TIF", "C:\\X\\"},
      {"plan", "C:\\SCANS\\", 13, "C:\\SCANS\\PLAN.PLT", "C:\\SCANS\\"},
      {"a:teil.x.y", "C:\\", 14, "A:TEIL.DXF", "A:"},
      {"C:\\SCANS\\", "C:\\", 3, "", "C:\\SCANS\\"},
      {"teil", "C:\\SCANS", 1, "C:\\SCANS\\TEIL.IMG", "C:\\SCANS"},
  };
  for (const Case& c : cases) {
    // ComposeFileName changes this argument, so it works on a copy of the constant case.
    std::string current = c.current;
    EXPECT_EQ(ComposeFileName(c.typed, FormatExtension(1, c.format), current), c.result) << c.typed;
    EXPECT_EQ(current, c.currentAfter) << c.typed;
  }
}

}  // namespace
}  // namespace pixtra::editor

namespace pixtra::editor {
namespace {

TEST(FileSelectorGrid, MovesScrollByWholeRows) {
  struct Case {
    const char* what;
    int count;
    // A position is the number of the current entry, from 0, and the first grid row on view. With
    // four entries to a row and eight rows on view, entry 20 is in row 5; moving up from {20, 5}
    // reaches entry 16 in row 4, and the view follows to top row 4.
    GridPosition from;
    GridMove move;
    GridPosition to;
  };
  // 70 entries: 18 rows, the last page starts at row 10 and holds 30 entries.
  const Case cases[] = {
      {"home", 70, {37, 5}, GridMove::Home, {0, 0}},
      {"up in the first row", 70, {2, 0}, GridMove::Up, {2, 0}},
      {"up over the top edge", 70, {20, 5}, GridMove::Up, {16, 4}},
      {"down over the bottom edge", 70, {29, 0}, GridMove::Down, {33, 1}},
      {"down without an entry below", 70, {67, 10}, GridMove::Down, {67, 10}},
      {"down to the last entry", 70, {65, 10}, GridMove::Down, {69, 10}},
      {"left at the first entry", 70, {0, 0}, GridMove::Left, {0, 0}},
      {"left into the row above", 70, {16, 4}, GridMove::Left, {15, 3}},
      {"right into the row below", 70, {31, 0}, GridMove::Right, {32, 1}},
      {"right at the last entry", 70, {69, 10}, GridMove::Right, {69, 10}},
      {"page up", 70, {45, 4}, GridMove::PageUp, {13, 0}},
      {"page up, less remains", 70, {21, 2}, GridMove::PageUp, {1, 0}},
      {"page down", 70, {5, 0}, GridMove::PageDown, {37, 8}},
      {"page down, less remains", 70, {45, 8}, GridMove::PageDown, {69, 10}},
      {"page down, last row short", 70, {46, 8}, GridMove::PageDown, {66, 9}},
      {"page down in the last row", 70, {69, 10}, GridMove::PageDown, {69, 10}},
      {"end", 70, {3, 0}, GridMove::End, {69, 10}},
      {"end, one full page", 32, {3, 0}, GridMove::End, {31, 0}},
      {"end, a full last page", 36, {0, 0}, GridMove::End, {35, 1}},
      {"end, short list", 5, {0, 0}, GridMove::End, {4, 0}},
  };
  // Page moves keep the column. From 45 a full page down would be 77, past the end, so the move
  // stops at 69, the last row's entry in the same column. From 46 that row has no entry in column
  // 2, so it stops one row higher at 66, and the top is 16 - 7 = 9.
  for (const Case& c : cases) {
    const GridPosition got = MoveInGrid(c.from, c.count, c.move);
    EXPECT_EQ(got, c.to) << c.what << ": " << got.current << "," << got.top;
  }
}

TEST(FileSelectorGrid, LetterFindsTheNextFileWrappingRound) {
  const Entries entries{"B.TIF", "FLANSCH.TIF", "FORM.TIF", "PLAN.TIF", "..\\", "FOTOS\\"};
  struct Case {
    int from;
    char letter;
    int to;
  };
  // The search starts behind the current entry, wraps round and may come back to where it began,
  // as with {3, 'P', 3}. Directories are passed over: from PLAN.TIF the letter F goes to
  // FLANSCH.TIF, not to FOTOS\. A letter without a match leaves the position unchanged.
  const Case cases[] = {{0, 'F', 1}, {1, 'F', 2}, {2, 'F', 1}, {3, 'F', 1},
                        {3, 'P', 3}, {0, 'X', 0}, {5, 'B', 0}};
  for (const Case& c : cases)
    EXPECT_EQ(MoveToLetter({c.from, 0}, entries, c.letter).current, c.to)
        << c.from << " " << c.letter;

  Entries many(40, "A.TIF");
  many.back() = "Z.TIF";
  // Entry 39 is in row 9, so the top row must be at least 9 - 7 = 2 to show it. The way back to
  // entry 0 scrolls the view up again.
  EXPECT_EQ(MoveToLetter({0, 0}, many, 'Z'), (GridPosition{39, 2}));
  EXPECT_EQ(MoveToLetter({39, 2}, many, 'A'), (GridPosition{0, 0}));
}

// Drive C: with SCANS holding names of both cases and two subdirectories,
// and a drive A: of its own.
struct SelectorRig {
  test::Rig rig;
  // Mode 4 needs the Hercules card, and the card is fixed when the rig is built, so it is chosen
  // before Boot.
  explicit SelectorRig(int mode = 3) : rig(mode == 4 ? pc::CardKind::Hercules : pc::CardKind::Vga) {
    rig.Boot(mode);
    fs::create_directories(rig.dir / "scans" / "Alt");
    fs::create_directories(rig.dir / "scans" / "NEU");
    fs::create_directories(rig.dir / "drive-a");
    for (const char* name : {"scans/plan.tif", "scans/Flansch.TIF", "scans/b.tif", "scans/x.pcx",
                             "scans/Alt/teil.tif", "drive-a/disk.tif"})
      std::ofstream(rig.dir / name) << "x";
    EXPECT_TRUE(rig.pc.dos.MapDrive('A', rig.dir / "drive-a"));
    rig.editor.State().driveLetters = "A C" + std::string(23, ' ');
    rig.editor.Mouse().Show();
  }
  void Script(const std::string& s) {
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(s, message)) << message;
  }
  std::string Look(int column, int row, int length) {
    std::string seen;
    rig.presenter.Call([&, column, row, length] { seen = rig.TextAt(column, row, length); });
    return seen;
  }
  // The top pixel row of a cell's first byte: tells white on black from
  // black on white in a blank.
  uint8_t CellTop(int column, int row) {
    const GraphicsDriver& d = rig.editor.Driver();
    // One byte covers the eight pixels of a cell's row, so the text column is added directly to
    // the row's address. Cell row 14 starts at pixel row 112.
    return rig.pc.memory.Byte(d.DrawingSegment(),
                              static_cast<uint16_t>(d.RowAddress(row * 8) + column));
  }
};

TEST(FileSelector, ChoosesThroughKeysPointerDirectoriesAndDrives) {
  struct Case {
    const char* what;
    std::string directory;  // empty: the current one of C:, which is SCANS
    std::string script;
    std::string chosen, directoryAfter;
  };
  // SCANS lists B.TIF FLANSCH.TIF PLAN.TIF ..\ in the first grid row and
  // ALT\ NEU\ in the second; the root lists ..\ DRIVE-A\ SCANS\.
  const Case cases[] = {
      {"left click on the first", "C:\\scans", "click left\n", "B.TIF", "C:\\SCANS\\"},
      {"the current directory", "", "click left\n", "B.TIF", "C:\\SCANS\\"},
      {"pointer as cursor pad", "C:\\SCANS\\", "move 380 170\npolls 4\nmove 380 170\nclick left\n",
       "PLAN.TIF", "C:\\SCANS\\"},
      {"pointer down and up", "C:\\SCANS\\",
       "move 320 210\npolls 4\nmove 320 130\npolls 4\nmove 380 170\npolls 4\nkey enter\n",
       "FLANSCH.TIF", "C:\\SCANS\\"},
      {"small pointer moves do nothing", "C:\\SCANS\\",
       "move 360 190\npolls 4\nmove 290 150\npolls 4\nkey enter\n", "B.TIF", "C:\\SCANS\\"},
      {"letters, also one sharing a cursor key's code", "C:\\SCANS\\", "key P\nkey enter\n",
       "PLAN.TIF", "C:\\SCANS\\"},
      {"letter then cursor keys", "C:\\SCANS\\", "key F\nkey right\nkey left\nkey enter\n",
       "FLANSCH.TIF", "C:\\SCANS\\"},
      {"page keys in a short list", "C:\\SCANS\\", "key pgdn\nkey right\nkey pgup\nkey enter\n",
       "FLANSCH.TIF", "C:\\SCANS\\"},
      {"into a subdirectory", "C:\\SCANS\\", "key down\nkey enter\nkey enter\n", "TEIL.TIF",
       "C:\\SCANS\\ALT\\"},
      {"back to the parent", "C:\\SCANS\\ALT\\", "key right\nkey enter\nkey esc\n", "",
       "C:\\SCANS\\"},
      {"'/' separators", "C:/SCANS/ALT", "click left\n", "TEIL.TIF", "C:\\SCANS\\ALT\\"},
      {"..\\ in the root gives the drives", "C:\\", "key enter\nkey enter\nkey enter\n", "DISK.TIF",
       "A:\\"},
      {"escape from the drive list", "C:\\", "key enter\nkey esc\n", "", "C:\\"},
      {"right click", "C:\\SCANS\\", "key right\nclick right\n", "", "C:\\SCANS\\"},
  };
  for (const Case& c : cases) {
    SelectorRig r;
    ASSERT_EQ(r.rig.pc.dos.ChangeDirectory("\\SCANS"), 0);
    std::string directory = c.directory;
    // The script is queued first because SelectFile returns only once a choice or a cancel has
    // come from it. The leading polls let the selector start before the first input.
    r.Script("polls 4\n" + c.script);
    // The directory is passed in and changed: it ends as the last one listed, even after a cancel.
    // Leaving from the drive list keeps C:\, the directory shown before it.
    EXPECT_EQ(SelectFile(r.rig.editor, directory, "*.tif"), c.chosen) << c.what;
    EXPECT_EQ(directory, c.directoryAfter) << c.what;
    EXPECT_TRUE(r.rig.editor.Mouse().Visible()) << c.what;
  }
}

TEST(FileSelector, ShowsHeaderGridAndCurrentEntry) {
  SelectorRig r;
  std::string header, row1, row2, inverseFirst, inverseSecond;
  // Starts as true so that the check below also fails if the script step never runs.
  bool pointerSeen = true;
  // The coordinate display redraws its text on each poll; the pointer the
  // selector hides must stay hidden all the same.
  r.rig.editor.Mouse().SetCoordinateDisplay(true);
  r.Script("polls 4\nmove 330 175\npolls 4\n");
  r.rig.presenter.Call([&] {
    pointerSeen = r.rig.pc.mouse.CursorVisible();
    header = r.rig.TextAt(13, 11, 56);
    // Grid rows are two text rows apart and entries 14 columns wide, so four of them fill the 56
    // cells. The second entry begins at column 12 + 14 = 26, the cell sampled for its colour.
    row1 = r.rig.TextAt(12, 14, 56);
    row2 = r.rig.TextAt(12, 16, 56);
    inverseFirst = {char(r.CellTop(12, 14)), char(r.CellTop(26, 14))};
  });
  r.Script("key right\npolls 4\n");
  r.rig.presenter.Call([&] { inverseSecond = {char(r.CellTop(12, 14)), char(r.CellTop(26, 14))}; });
  r.Script("key esc\n");
  std::string directory = "C:\\SCANS\\";
  EXPECT_EQ(SelectFile(r.rig.editor, directory, "*.TIF"), "");

  // The 56 header cells are 42 for path and mask, 6 for the free space and 8 for " KB frei". The
  // amount itself is not fixed by the test; one digit in its field is enough.
  EXPECT_EQ(header.substr(0, 42), "Pfad = C:\\SCANS\\*.TIF" + std::string(21, ' '));
  EXPECT_EQ(header.substr(48), " KB frei");
  EXPECT_NE(header.substr(42, 6).find_first_of("0123456789"), std::string::npos) << header;
  EXPECT_EQ(row1, " B.TIF         FLANSCH.TIF   PLAN.TIF      ..\\          ");
  EXPECT_EQ(row2, " ALT\\          NEU\\" + std::string(37, ' '));
  EXPECT_FALSE(pointerSeen);
  // Only the current entry is white on black.
  EXPECT_NE(inverseFirst[0], inverseFirst[1]);
  // After one step right the two sampled cells must have swapped their values, which shows that
  // the old entry is drawn back to normal as well as the new one inverted.
  EXPECT_EQ(inverseSecond[0], inverseFirst[1]);
  EXPECT_EQ(inverseSecond[1], inverseFirst[0]);
}

// On the 720-pixel Hercules screen the pad and the grid sit in the centred
// work area as well.
TEST(FileSelector, HerculesScreen) {
  SelectorRig r(4);
  r.Script("polls 4\nmove 380 170\npolls 4\nmove 380 170\npolls 4\n");
  const std::string row = r.Look(12, 14, 28);
  r.Script("click left\n");
  std::string directory = "C:\\SCANS\\";
  EXPECT_EQ(SelectFile(r.rig.editor, directory, "*.TIF"), "PLAN.TIF");
  EXPECT_EQ(row, " B.TIF         FLANSCH.TIF  ");
}

TEST(FileSelector, EndShowsTheLastPage) {
  SelectorRig r;
  fs::create_directories(r.rig.dir / "viele");
  // Counting from 10 keeps the numbers at two digits, so the sorted order F10 to F49 is also the
  // numeric one and entry 12 is F22.TIF.
  for (int k = 0; k < 40; ++k)
    std::ofstream(r.rig.dir / "viele" / ("f" + std::to_string(10 + k) + ".tif")) << "x";
  // 40 files and "..\" make 11 rows: the last page from row 3 (F22.TIF)
  // on, "..\" alone in its last row.
  std::string first, last, drives;
  r.Script("polls 4\nkey end\npolls 4\n");
  r.rig.presenter.Call([&] {
    first = r.rig.TextAt(12, 14, 15);
    last = r.rig.TextAt(12, 28, 15);
  });
  // Enter on "..\" goes up to the root. No file there fits the mask, so Home lands on "..\" again,
  // and the second Enter opens the drive list.
  r.Script("key enter\npolls 4\nkey home\nkey enter\npolls 4\n");
  r.rig.presenter.Call([&] { drives = r.rig.TextAt(13, 11, 56); });
  r.Script("key esc\n");
  std::string directory = "C:\\VIELE";
  EXPECT_EQ(SelectFile(r.rig.editor, directory, "*.TIF"), "");
  EXPECT_EQ(first, " F22.TIF       ");
  EXPECT_EQ(last, " ..\\" + std::string(11, ' '));
  // The drive list belongs to no directory, so the header shows the mask alone and 0 as free
  // space.
  EXPECT_EQ(drives, "Pfad = *.TIF" + std::string(30, ' ') + "     0 KB frei");
  EXPECT_EQ(directory, "C:\\");
}

TEST(FileSelector, UnreadableDirectoryAndEmptyList) {
  struct Case {
    std::string directory, driveLetters, keys;
    int column, row;
    std::string message;
  };
  // The first two directories fail at once and need no keys. In the last case the root can be
  // read, but "..\" leads to a drive list that is empty because no letter is set.
  const Case cases[] = {
      {"C:\\NIRGENDS\\", "  C", "", 11, 26,
       "Pfad nicht korrekt , kann Inhaltsverzeichnis nicht lesen !"},
      {"Q:\\", "  C", "", 11, 26, "Pfad nicht korrekt , kann Inhaltsverzeichnis nicht lesen !"},
      {"C:\\", "", "key enter\npolls 4\n", 28, 22, "Keine Dateien gefunden !"},
  };
  for (const Case& c : cases) {
    SelectorRig r;
    r.rig.editor.State().driveLetters =
        c.driveLetters + std::string(26 - c.driveLetters.size(), ' ');
    r.Script("polls 4\n" + c.keys);
    const std::string seen = r.Look(c.column, c.row, static_cast<int>(c.message.size()));
    // Dismisses the message, after which SelectFile returns an empty name.
    r.Script("click left\n");
    std::string directory = c.directory;
    EXPECT_EQ(SelectFile(r.rig.editor, directory, "*.TIF"), "") << c.directory;
    EXPECT_EQ(seen, c.message) << c.directory;
  }
}

}  // namespace
}  // namespace pixtra::editor
