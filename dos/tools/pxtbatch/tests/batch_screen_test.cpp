/*
 * Checks how the batch screens draw and react to keys, and what the options file contains. The
 * screens run on a ScreenBuffer, which takes a script of keys and keeps both the character grid
 * and the printed text. Screen rows and columns count from 1, whereas substr counts from 0, so
 * column 13 is offset 12. The options tests need no screen: they turn settings into text and
 * compare it.
 */
#include "pxtbatch/batch_screen.h"

#include <gtest/gtest.h>

#include "pxtbatch/batch_settings.h"

using namespace pixtra::platform;
using namespace pixtra::pxtbatch;

namespace {

// Takes a string rather than a char because the block characters are several bytes long in UTF-8.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(BatchScreen, ShadesHashesAndDrawsSeparators) {
  ScreenBuffer s;
  PrintShaded(s, "a#b##");
  EXPECT_EQ(s.Transcript(), "a░b░░");
  ScreenBuffer t;
  PrintSeparator(t);
  EXPECT_EQ(t.Transcript(), "\n   " + Repeat("█", 72) + "\n");
}

TEST(BatchScreen, StartScreenHasItsFrameOf25Rows) {
  ScreenBuffer s;
  ShowStartScreen(s);
  // The frame fills 79 columns and leaves the last one blank.
  const std::string full = Repeat("░", 79) + " ";
  EXPECT_EQ(s.RowText(1), full);
  EXPECT_EQ(s.RowText(2), "░░░" + std::string(73, ' ') + "░░░ ");
  for (int row = 3; row <= 8; ++row) {
    // Each shade character takes three bytes, so nine bytes are the three shades of the left
    // border. The width is therefore checked with TextLength, which counts characters.
    EXPECT_EQ(s.RowText(row).substr(0, 9), "░░░") << row;
    EXPECT_EQ(TextLength(s.RowText(row)), 80u) << row;
  }
  EXPECT_NE(s.RowText(7).find("Version"), std::string::npos);
  for (int row = 9; row <= 25; ++row) EXPECT_EQ(s.RowText(row), full) << row;
}

TEST(BatchScreen, SelectionListSitsAtItsPlaceAndHighlightsTheCurrentItem) {
  ScreenBuffer s;
  s.QueueKeys({{KeyCode::Down, 0}, {KeyCode::Down, 0}});  // then the script ends: Esc
  Selection sel = RunSelection(s, "Filter:", {std::begin(kFilterNames), std::end(kFilterNames)},
                               {3, 19, 13, 17}, 0);
  EXPECT_FALSE(sel.chosen);
  // Title box: highlighted blanks above and below " Filter: ".
  EXPECT_EQ(s.RowText(19).substr(2, 9), " Filter: ");
  for (int row : {18, 19, 20}) {
    for (int col = 3; col <= 11; ++col)
      EXPECT_EQ(s.At(col, row).attribute, 112) << col << "," << row;
    EXPECT_EQ(s.At(12, row).attribute, 7);
  }
  // The first item is in row 18, just below the frame row 17. Two Downs therefore highlight row
  // 20.
  EXPECT_EQ(s.RowText(18).substr(12, 14), " (keinen)     ");
  EXPECT_EQ(s.RowText(20).substr(12, 14), " Filter2      ");
  EXPECT_EQ(s.At(13, 20).attribute, 112);  // the current item after two Downs
  EXPECT_EQ(s.At(13, 18).attribute, 7);
  EXPECT_EQ(s.RowText(17).substr(12, 14), std::string(14, ' '));  // frame rows
  EXPECT_EQ(s.RowText(23).substr(12, 14), std::string(14, ' '));
}

TEST(BatchScreen, SelectionKeysStopAtTheEnds) {
  struct Row {
    std::vector<KeyCode> keys;
    int start;
    bool chosen;
    int index;
  };
  // The method list has three items: four Downs from 0 stop at 2, and two Ups stay at 0. Keys
  // without a meaning in the list leave the position alone.
  const Row rows[] = {
      {{KeyCode::Enter}, 0, true, 0},
      {{KeyCode::Up, KeyCode::Up, KeyCode::Enter}, 0, true, 0},
      {{KeyCode::Down, KeyCode::Down, KeyCode::Down, KeyCode::Down, KeyCode::Enter}, 0, true, 2},
      {{KeyCode::Down, KeyCode::Up, KeyCode::Enter}, 1, true, 1},
      {{KeyCode::Other, KeyCode::Left, KeyCode::Enter}, 2, true, 2},
      {{KeyCode::Down, KeyCode::Escape}, 0, false, 1},
  };
  for (const Row& r : rows) {
    ScreenBuffer s;
    for (KeyCode k : r.keys) s.QueueKeys({{k, 0}});
    Selection sel =
        RunSelection(s, "Verfahren:", {std::begin(kMethodNames), std::end(kMethodNames)},
                     {35, 19, 50, 18}, r.start);
    EXPECT_EQ(sel.chosen, r.chosen);
    if (r.chosen) {
      EXPECT_EQ(sel.index, r.index);
    }
    // The selection must read up to its closing key and not return before it.
    EXPECT_TRUE(s.ScriptUsedUp());
  }
}

TEST(BatchScreen, InputFieldEditsWithinItsLimit) {
  struct Row {
    const char* name;
    std::string start;
    std::string keys;
    int limit;
    bool accepted;
    std::string text;
  };
  // The limit counts characters and not bytes: "äöüß" is eight bytes long but fits a limit of 4,
  // and the "1" after it is dropped. Two Backspaces turn "dir" into "d" before the "x" is added.
  const Row rows[] = {
      {"typed", "", "abc\r", 55, true, "abc"},
      {"backspace", "dir", "\b\bx\r", 55, true, "dx"},
      {"backspace_on_empty", "", "\b\ba\r", 55, true, "a"},
      {"blank_is_not_taken", "", "a b\r", 55, true, "ab"},
      {"limit", "", "123456789\r", 5, true, "12345"},
      {"umlaut_is_one_character", "", "äöüß1\r", 4, true, "äöüß"},
      {"escape_keeps_the_text", "x", "yz\x1b", 55, false, "xyz"},
  };
  for (const Row& r : rows) {
    ScreenBuffer s;
    s.QueueText(r.keys);
    InputResult in = RunInput(s, 22, 12, r.start, r.limit);
    EXPECT_EQ(in.accepted, r.accepted) << r.name;
    EXPECT_EQ(in.text, r.text) << r.name;
    // The field starts at column 22, which is offset 21 as long as only blanks stand before it.
    EXPECT_EQ(s.RowText(12).substr(21, r.text.size()), r.text) << r.name;
  }
}

TEST(BatchOptions, SevenLinesTheLastWithoutLineFeed) {
  BatchSettings s;
  EXPECT_EQ(FormatBatchOptions(s),
            "CONICON YES\nCONICBUILD YES\nSMOOTHANGLE 1\nCONICANGLE 45\nLAMBDACORRECT 40\n"
            "LENFACTOR 25\nLAMBDAANGLE 4.300000");
  s.curveBuilding = false;
  s.lineSmoothing = false;
  s.vParameter = 7.25;
  EXPECT_EQ(FormatBatchOptions(s),
            "CONICON YES\nCONICBUILD NO\nSMOOTHANGLE 0\nCONICANGLE 45\nLAMBDACORRECT 40\n"
            "LENFACTOR 25\nLAMBDAANGLE 7.250000");
}

TEST(BatchOptions, HugeVParameterIsWrittenWhole) {
  BatchSettings s;
  // Written out without an exponent, this number has 301 digits before the point, plus the sign
  // and six decimals, so the text must not be cut at a fixed length.
  s.vParameter = -1e300;
  const std::string text = FormatBatchOptions(s);
  EXPECT_EQ(text.substr(0, 12), "CONICON YES\n");
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
  EXPECT_GT(text.size(), 300u);
}

TEST(BatchOptions, SwitchTextsOfTheFormats) {
  std::string all;
  // Joining the texts checks their order too, since the position in the list is what the format
  // question returns.
  for (const OutputFormat& f : kOutputFormats) all += SwitchText(f) + "|";
  EXPECT_EQ(all, " VD | VW | VP | VE | VG |");
}

}  // namespace
