/*
 * Pins down the in-memory text screen and the two terminal translations, from bytes to keys and
 * from attribute bytes to colour sequences. The screen tests move the cursor, print, and read back
 * cells, rows and the transcript, while keys come from a script queued beforehand. Positions are
 * given column first, and both column and row count from 1.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

using namespace pixtra::platform;

TEST(ScreenBuffer, PrintsAtCursorWithAttributeAndCountsCharactersNotBytes) {
  ScreenBuffer s;
  s.GotoXY(3, 12);
  s.SetAttribute(kHighlightAttribute);
  s.Print(" Input: ░ä");
  EXPECT_EQ(s.At(3, 12).glyph, " ");
  EXPECT_EQ(s.At(3, 12).attribute, kHighlightAttribute);
  // The text has ten characters, so from column 3 it fills columns up to 12: ░ is the ninth, ä the
  // tenth, and the cursor ends on 13.
  EXPECT_EQ(s.At(11, 12).glyph, "░");
  EXPECT_EQ(s.At(12, 12).glyph, "ä");
  EXPECT_EQ(s.CursorColumn(), 13);
  EXPECT_EQ(s.At(2, 12).attribute, kNormalAttribute);
  // substr counts bytes, not characters: ten blanks and ASCII characters plus three bytes for ░
  // make 13.
  EXPECT_EQ(s.RowText(12).substr(0, 13), "   Input: ░");
}

TEST(ScreenBuffer, LineFeedsWrapAndScrollAtTheFoot) {
  ScreenBuffer s;
  s.GotoXY(1, 25);
  // Row 25 is the last one, so the line feed scrolls "last" up to row 24 and "next" starts again
  // at column 1.
  s.Print("last\nnext");
  EXPECT_EQ(s.RowText(24).substr(0, 4), "last");
  EXPECT_EQ(s.RowText(25).substr(0, 4), "next");
  s.Print("\rNEXT");
  EXPECT_EQ(s.RowText(25).substr(0, 4), "NEXT");
  s.GotoXY(80, 1);
  s.Print("ab");
  EXPECT_EQ(s.At(80, 1).glyph, "a");
  EXPECT_EQ(s.At(1, 2).glyph, "b");
  // The transcript keeps the printed stream with its control characters, even where the screen has
  // been overwritten.
  EXPECT_NE(s.Transcript().find("last\nnext\rNEXT"), std::string::npos);
  s.GotoXY(81, 1);  // ignored, as gotoxy does
  EXPECT_EQ(s.CursorRow(), 2);
}

TEST(ScreenBuffer, PlaysScriptedKeysThenEscape) {
  ScreenBuffer s;
  s.QueueText("aü\r\x1b\b");
  s.QueueKeys({{KeyCode::Down, 0}});
  EXPECT_TRUE(s.KeyWaiting());
  const std::vector<Key> expected = {Key::Char('a'),          Key::Char(U'ü'),
                                     {KeyCode::Enter, 0},     {KeyCode::Escape, 0},
                                     {KeyCode::Backspace, 0}, {KeyCode::Down, 0}};
  for (const Key& k : expected) EXPECT_EQ(s.ReadKey(), k);
  EXPECT_TRUE(s.ScriptUsedUp());
  EXPECT_FALSE(s.KeyWaiting());
  // Reading past the end of the script yields Escape instead of waiting.
  EXPECT_EQ(s.ReadKey().code, KeyCode::Escape);
}

TEST(ScreenBuffer, DelayedKeyShowsUpAfterPolls) {
  ScreenBuffer s;
  // The 2 is the number of KeyWaiting calls that still answer no; the third sees the key.
  s.QueueKeyAfterPolls(Key::Char('x'), 2);
  EXPECT_FALSE(s.KeyWaiting());
  EXPECT_FALSE(s.KeyWaiting());
  EXPECT_TRUE(s.KeyWaiting());
  EXPECT_EQ(s.ReadKey(), Key::Char('x'));
}

TEST(TerminalKeys, DecodesTheSequencesTerminalsSend) {
  struct Row {
    std::vector<int> bytes;
    // True while further bytes may follow: a lone 27 is then undecided, and becomes the Escape key
    // once nothing more can come.
    bool more;
    bool complete;
    Key key;
    size_t used;
  };
  const Row rows[] = {
      {{27, '[', 'A'}, false, true, {KeyCode::Up, 0}, 3},
      {{27, 'O', 'B'}, false, true, {KeyCode::Down, 0}, 3},
      {{27, '[', '3', '~'}, false, true, {KeyCode::Other, 0}, 4},
      {{27}, true, false, {}, 0},
      {{27}, false, true, {KeyCode::Escape, 0}, 1},
      {{27, 'x'}, true, true, {KeyCode::Escape, 0}, 1},
      {{27, '['}, true, false, {}, 0},
      {{'\r'}, false, true, {KeyCode::Enter, 0}, 1},
      {{'\n'}, false, true, {KeyCode::Enter, 0}, 1},
      {{127}, false, true, {KeyCode::Backspace, 0}, 1},
      {{'q', 'r'}, false, true, Key::Char('q'), 1},
      {{0xC3, 0xA4}, false, true, Key::Char(U'ä'), 2},
      {{0xC3}, true, false, {}, 0},
      {{3}, false, true, {KeyCode::Other, 0}, 1},
  };
  for (const Row& r : rows) {
    DecodedKey d = DecodeTerminalKey(r.bytes, r.more);
    EXPECT_EQ(d.complete, r.complete) << r.bytes[0];
    if (r.complete) {
      EXPECT_EQ(d.key, r.key) << r.bytes[0];
      EXPECT_EQ(d.used, r.used) << r.bytes[0];
    }
  }
}

TEST(TerminalKeys, AttributesMapToAnsiColours) {
  EXPECT_EQ(AnsiAttribute(kHighlightAttribute), "\x1b[0;30;47m");
  EXPECT_EQ(AnsiAttribute(kNormalAttribute), "\x1b[0;37;40m");
  // The low digit E is the bright bit plus colour 6, giving 1 and 33; the high digit 1 gives 44.
  // The numbers differ because the red and blue bits are swapped between the two schemes.
  EXPECT_EQ(AnsiAttribute(0x1E), "\x1b[0;1;33;44m");  // yellow on blue
}
