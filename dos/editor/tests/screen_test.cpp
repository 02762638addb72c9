// The driver, the mouse layer and the dialog primitives.
#include <gtest/gtest.h>

#include "editor/dialogs.h"
#include "editor/driver.h"
#include "editor_rig.h"

namespace pixtra::editor {
namespace {

using test::Rig;

// Counts the set bits in the first 0x9600 bytes of the drawing segment: 80 bytes per row times 480
// rows, the whole page of mode 3. A test that expects a certain count needs a page with no other
// ink on it.
int InkPixels(Rig& rig) {
  // Pixels set to white on the black page after SetGraphicsMode.
  int n = 0;
  auto page = rig.pc.memory.Span(rig.editor.Driver().DrawingSegment(), 0, 0x9600);
  for (uint8_t b : page) n += __builtin_popcount(b);
  return n;
}

TEST(Driver, LinesDrawTheirPoints) {
  struct Row {
    int x1, y1, x2, y2;
    int pixels;
  };
  // The pixel count is the longer side plus one, both ends included: (0,9) to (3,0) spans 3 by 9
  // and gives 10. A line whose ends coincide draws nothing. In the last row just x 630 to 639 fall
  // on the screen, which gives 10.
  const Row rows[] = {
      {5, 5, 5, 5, 0},  {0, 0, 9, 0, 10}, {9, 0, 0, 0, 10}, {0, 0, 0, 9, 10},
      {0, 9, 3, 0, 10}, {2, 2, 7, 7, 6},  {7, 2, 2, 7, 6},  {630, 470, 650, 470, 10},  // clipped
  };
  for (const Row& r : rows) {
    // A fresh rig per row, so that ink of the line before is not counted again.
    Rig rig;
    rig.Boot(3);
    rig.editor.Driver().SetPenMode(1);
    rig.editor.Driver().Line(r.x1, r.y1, r.x2, r.y2);
    EXPECT_EQ(InkPixels(rig), r.pixels) << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
  }
}

TEST(Driver, PenModesSetClearAndInvert) {
  Rig rig;
  rig.Boot(3);
  GraphicsDriver& d = rig.editor.Driver();
  // Reads pixel (9, 3) straight from video memory: row 3 starts at byte 240, x 9 lies in byte 1 of
  // the row, and bit 7 - 9 % 8 = 6 holds it.
  auto pixel = [&] {
    return (rig.pc.memory.Byte(0xA000, static_cast<uint16_t>(80 * 3 + 1)) >> 6) & 1;
  };
  d.SetPenMode(1);
  d.PutPixel(9, 3);
  EXPECT_EQ(pixel(), 1);
  d.SetPenMode(2);
  d.PutPixel(9, 3);
  EXPECT_EQ(pixel(), 0);
  // Inverting a second time turns the pixel white again, so that mode 0 below has something to
  // clear.
  d.PutPixel(9, 3);
  d.SetPenMode(0);
  d.PutPixel(9, 3);
  EXPECT_EQ(pixel(), 0);
  // The pixel is 0 at this point and must stay 0: mode 3 neither sets nor inverts it.
  d.SetPenMode(3);
  d.PutPixel(9, 3);
  EXPECT_EQ(pixel(), 0);
  d.SetPenMode(1);
  // Points just left of, right of and below the 640 x 480 page must leave no ink. The count of 0
  // also relies on the steps above having left (9, 3) black.
  d.PutPixel(-1, 3);
  d.PutPixel(640, 479);
  d.PutPixel(0, 480);
  EXPECT_EQ(InkPixels(rig), 0);
}

TEST(Driver, RowAddressesOfEachMode) {
  struct Row {
    int mode, y;
    uint16_t address;
  };
  // Modes 1 and 3 store rows one after the other, 80 bytes apart. Mode 4 spreads them over four
  // banks 0x2000 apart: y % 4 picks the bank and y / 4 counts rows of 90 bytes in it. Row 347 is
  // bank 3, row 86, hence 0x6000 + 86 * 90.
  const Row rows[] = {
      {3, 0, 0},
      {3, 1, 80},
      {3, 479, 479 * 80},
      {1, 349, 349 * 80},
      {4, 0, 0},
      {4, 1, 0x2000},
      {4, 2, 0x4000},
      {4, 3, 0x6000},
      {4, 4, 90},
      {4, 5, 0x2000 + 90},
      {4, 347, 0x6000 + 86 * 90},
  };
  for (const Row& r : rows) {
    Rig rig(r.mode == 4 ? pc::CardKind::Hercules : pc::CardKind::Vga);
    // Detect alone settles the row layout; no graphics mode is set here.
    rig.editor.Driver().Detect(r.mode);
    EXPECT_EQ(rig.editor.Driver().RowAddress(r.y), r.address) << "mode " << r.mode << " y " << r.y;
  }
}

TEST(Driver, DetectsTheCardAndRestoresTheStartMode) {
  struct Row {
    pc::CardKind card;
    int requested, mode, rows, width;
  };
  // A request of 0 leaves the choice to the detection, while a VGA card asked for mode 2 takes
  // mode 2 with its 350 rows. Without a card the mode is 0, yet a size is still reported.
  const Row rows[] = {
      {pc::CardKind::Vga, 0, 3, 480, 640},     {pc::CardKind::EgaColour, 0, 2, 350, 640},
      {pc::CardKind::EgaMono, 0, 1, 350, 640}, {pc::CardKind::Hercules, 0, 4, 348, 720},
      {pc::CardKind::None, 0, 0, 350, 640},    {pc::CardKind::Vga, 2, 2, 350, 640},
  };
  for (const Row& r : rows) {
    Rig rig(r.card);
    GraphicsDriver& d = rig.editor.Driver();
    EXPECT_EQ(d.Detect(r.requested), r.mode);
    EXPECT_EQ(d.Rows(), r.rows);
    EXPECT_EQ(d.PixelWidth(), r.width);
    if (r.mode == 0) continue;
    // Has to be read before SetGraphicsMode changes it, since Restore must bring back exactly this
    // mode.
    const uint8_t before = rig.pc.video.CurrentMode();
    d.SetGraphicsMode();
    EXPECT_NE(rig.pc.video.Frame().kind, pc::DisplayFrame::Kind::Text);
    d.Restore();
    EXPECT_EQ(rig.pc.video.CurrentMode(), before);
    EXPECT_EQ(rig.pc.video.Frame().kind, pc::DisplayFrame::Kind::Text);
  }
}

TEST(Driver, TextInEachTextModeIsTheFont) {
  for (int mode : {3, 4}) {
    for (int textMode = 0; textMode < 4; ++textMode) {
      Rig rig(mode == 4 ? pc::CardKind::Hercules : pc::CardKind::Vga);
      rig.Boot(mode);
      GraphicsDriver& d = rig.editor.Driver();
      d.SetTextMode(textMode);
      d.Text(10, 5, "Äg█");
      // The screen holds one code page 437 byte per character, so the three characters give three
      // columns, however many bytes they take in the source text. The first and the last have
      // codes above 127.
      const std::string cp = pc::ToCodePage437("Äg█");
      for (size_t i = 0; i < cp.size(); ++i) {
        for (int r = 0; r < 8; ++r) {
          const uint8_t glyph = pc::RomFont()[static_cast<uint8_t>(cp[i])][static_cast<size_t>(r)];
          // Text mode 3 draws the glyph inverted, for example 0x3C as 0xC3; modes 0 to 2 draw it
          // as the font has it.
          const uint8_t want = textMode == 3 ? static_cast<uint8_t>(~glyph) : glyph;
          // A Hercules row has 90 bytes for 80 text columns, which leaves 5 bytes of margin on
          // each side: column 10 lies in byte 15.
          const int column = 10 + static_cast<int>(i) + (mode == 4 ? 5 : 0);
          // Text row 5 begins at pixel row 40, as a character is 8 rows high. RowAddress takes
          // care of the interleaved banks in mode 4.
          EXPECT_EQ(rig.pc.memory.Byte(d.DrawingSegment(),
                                       static_cast<uint16_t>(d.RowAddress(40 + r) + column)),
                    want)
              << "mode " << mode << " text mode " << textMode << " char " << i << " row " << r;
        }
      }
      // TextAt counts in text columns without the Hercules margin and recognises both polarities.
      // The block is left out because full blocks read back as blanks.
      EXPECT_EQ(rig.TextAt(10, 5, 2), "Äg");
    }
  }
}

TEST(Driver, UpperCharactersNeedTheFontVector) {
  Rig rig;
  // Interrupt vector 1Fh points to the 8x8 glyphs of characters 128 to 255. At 0:0 there are none,
  // so "ä" cannot be drawn.
  rig.pc.memory.SetVector(0x1F, {0, 0});
  rig.Boot(3);
  rig.editor.Driver().SetTextMode(3);
  rig.editor.Driver().Text(0, 0, "aäb");
  EXPECT_EQ(rig.TextAt(0, 0, 3), "a b");  // skipped, position still advanced
}

TEST(Driver, ShowBufferCentresOnHercules) {
  Rig rig(pc::CardKind::Hercules);
  rig.Boot(4);
  std::vector<uint8_t> buffer(80 * 2, 0xAA);
  rig.editor.Driver().ShowBuffer(80, 2, buffer.data());
  // Byte 4 is the last of the left margin and byte 5 the first of the picture; its 80 bytes end at
  // byte 84, and byte 85 starts the right margin.
  EXPECT_EQ(rig.pc.memory.Byte(0xB000, 4), 0x00);
  EXPECT_EQ(rig.pc.memory.Byte(0xB000, 5), 0xAA);
  EXPECT_EQ(rig.pc.memory.Byte(0xB000, 84), 0xAA);
  EXPECT_EQ(rig.pc.memory.Byte(0xB000, 85), 0x00);
  // The second buffer row goes to the second bank, not to the bytes after the first row.
  EXPECT_EQ(rig.pc.memory.Byte(0xB000, 0x2000 + 5), 0xAA);
}

TEST(MouseLayer, HerculesPointerStaysOutOfTheMargins) {
  Rig rig(pc::CardKind::Hercules);
  rig.Boot(4);
  // The 640 pixels of the editor sit in the middle of 720, so 40 pixels on each side are margin.
  // Hardware x 10 is moved to 40, which the editor sees as 0; 715 is moved to 679, seen as 639.
  // SetPosition adds the same 40.
  rig.pc.mouse.HostMove(10, 50);
  const MousePoll p = rig.editor.Mouse().Poll();
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(rig.pc.mouse.State().x, 40);  // put back
  rig.pc.mouse.HostMove(715, 50);
  EXPECT_EQ(rig.editor.Mouse().Poll().x, 639);
  EXPECT_EQ(rig.pc.mouse.State().x, 679);
  rig.editor.Mouse().SetPosition(100, 20);
  EXPECT_EQ(rig.pc.mouse.State().x, 140);
}

TEST(MouseLayer, CursorShapesAndCoordinateDisplay) {
  const std::pair<int, int> hotSpots[] = {{0, 0}, {0, 0}, {6, 1}, {2, 2}, {7, 7},
                                          {7, 5}, {2, 2}, {0, 0}, {7, 7}, {0, 0}};
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(CursorShapeOf(k).hotX, hotSpots[k].first) << k;
    EXPECT_EQ(CursorShapeOf(k).hotY, hotSpots[k].second) << k;
    // The hot spot lies on the shape (the magnifier's is its lens centre).
    if (k != kZoomCursor) {
      // A 0 bit in the screen mask marks a pixel that the shape covers. Bit 15 is the leftmost
      // column, so hot spot (6, 1) tests bit 0x0200 of row 1.
      EXPECT_FALSE(CursorShapeOf(k).screenMask[static_cast<size_t>(hotSpots[k].second)] &
                   (0x8000 >> hotSpots[k].first))
          << k;
    }
  }
  Rig rig;
  rig.Boot(3);
  rig.editor.Mouse().SetCoordinateDisplay(true);
  rig.pc.mouse.HostMove(123, 45);
  rig.editor.Mouse().Poll();
  // Numbers are padded to three places, so the text keeps its 12 characters as the pointer moves.
  EXPECT_EQ(rig.TextAt(67, 1, 12), "X:123  Y: 45");
}

TEST(Dialogs, WaitClickTakesOneButtonAloneOrAKey) {
  Rig rig;
  rig.Boot(3);
  pc::HeadlessPresenter& h = rig.presenter;
  std::string message;
  // The whole input is queued first, and the three WaitClick calls below use it up in order: the
  // right click, the letter, the function key.
  ASSERT_TRUE(h.AddScript(
      "press both\npolls 3\nrelease\npolls 3\nmove 30 40\nclick right\nkey j\nkey f1\n", message));
  Dialogs& d = rig.editor.Dialog();
  Click c = d.WaitClick();
  EXPECT_EQ(c.button, 2);  // the chord of both buttons was ignored
  EXPECT_EQ(c.x, 30);
  EXPECT_EQ(c.y, 40);
  c = d.WaitClick();
  // Button 0 says that a key ended the wait; letters come back in upper case.
  EXPECT_EQ(c.button, 0);
  EXPECT_EQ(c.key, 'J');
  c = d.WaitClick();
  // F1 has no character, so its scan code is returned in the same field.
  EXPECT_EQ(c.key, static_cast<char>(pc::scan::kF1));
}

TEST(Dialogs, InputFieldRules) {
  struct Row {
    FieldKind kind;
    const char* start;
    const char* script;
    const char* text;
    int result;
  };
  // Enter and a left click return 1, a right click returns 2, and the text is kept in both cases.
  // Esc empties the field without leaving it. Integers stop at 4 characters and reals at 6; the
  // integer field takes a minus sign, the real field drops both minus and comma, so "-2,5" becomes
  // "25". File names are put in upper case and lose '/' and '-'.
  const Row rows[] = {
      {FieldKind::Integer, "", "text 12345\nkey enter", "1234", 1},
      {FieldKind::Integer, "77", "key esc\nkey enter", "", 1},
      {FieldKind::Integer, "", "text -7x.\nkey enter", "-7", 1},
      {FieldKind::Integer, "12", "key backspace\ntext 5\nclick right", "15", 2},
      {FieldKind::Integer, "12", "click left", "12", 1},
      {FieldKind::Real, "", "text 3.141592\nkey enter", "3.1415", 1},
      {FieldKind::Real, "", "text -2,5\nkey enter", "25", 1},
      {FieldKind::FileName, "", "text c:\\tmp/a-b_$.dat\nkey enter", "C:\\TMPAB_$.DAT", 1},
      {FieldKind::FileName, "A", "click left", "A", 1},
      {FieldKind::FileName, "A", "click right", "A", 2},
  };
  for (const Row& r : rows) {
    Rig rig;
    rig.Boot(3);
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(r.script, message)) << message;
    std::string text = r.start;
    // The string goes in as the starting content and comes back edited.
    EXPECT_EQ(rig.editor.Dialog().InputField(r.kind, 10, 10, text), r.result) << r.script;
    EXPECT_EQ(text, r.text) << r.script;
    // On exit the field shows the text and a blank instead of «.
    EXPECT_EQ(rig.TextAt(10, 10, static_cast<int>(text.size()) + 1), text + " ") << r.script;
  }
}

TEST(Dialogs, BoxMessageAndBeep) {
  Rig rig;
  rig.Boot(3);
  GraphicsDriver& d = rig.editor.Driver();
  d.SetTextMode(3);
  // The box starts at column 10, row 4 and is 20 wide and 5 high. Its frame lies one cell inside,
  // in rows 5 to 7, and the text starts 3 columns and 2 rows from the corner.
  rig.editor.Dialog().MessageBox(10, 4, 20, 5, "Hallo");
  EXPECT_EQ(rig.TextAt(10, 5, 20), " ┌────────────────┐ ");  // full blocks read as blanks
  EXPECT_EQ(rig.TextAt(10, 6, 10), " │ Hallo  ");
  EXPECT_EQ(rig.TextAt(10, 7, 20), " └────────────────┘ ");
  std::string message;
  // Notice waits for a click, so the click must be queued before the call.
  ASSERT_TRUE(rig.presenter.AddScript("click left\n", message));
  rig.editor.Dialog().Notice(24, 20, 34, "Es ist kein Bild geladen .");
  // One tone in the whole run: the notice beeps, the message box before it does not.
  ASSERT_EQ(rig.pc.speaker.Tones().size(), 1u);
  EXPECT_EQ(rig.pc.speaker.Tones()[0].hz, 1000);
  EXPECT_EQ(rig.pc.speaker.Tones()[0].ms, 50);
  EXPECT_EQ(rig.TextAt(27, 22, 26), "Es ist kein Bild geladen .");
}

// A message leaves the pointer as it found it; a notice shows it while it
// waits for the click and hides it again if it was hidden.
TEST(Dialogs, MessagesKeepAHiddenPointerHidden) {
  Rig rig;
  rig.Boot(3);
  MouseLayer& mouse = rig.editor.Mouse();
  mouse.Hide();
  rig.editor.Dialog().MessageBox(10, 4, 20, 5, "Hallo");
  EXPECT_FALSE(mouse.Visible());
  bool shownWhileWaiting = false;
  std::string message;
  ASSERT_TRUE(rig.presenter.AddScript("polls 2\n", message));
  // Runs between the two polls and the click, that is, while Notice is still waiting.
  rig.presenter.Call([&] { shownWhileWaiting = rig.pc.mouse.CursorVisible(); });
  ASSERT_TRUE(rig.presenter.AddScript("click left\n", message));
  rig.editor.Dialog().Notice(24, 20, 34, "Es ist kein Bild geladen .");
  EXPECT_TRUE(shownWhileWaiting);
  EXPECT_FALSE(mouse.Visible());
  // The layer's own flag and the pointer of the emulated mouse must agree.
  EXPECT_FALSE(rig.pc.mouse.CursorVisible());
  mouse.Show();
  rig.editor.Dialog().MessageBox(10, 4, 20, 5, "Hallo");
  EXPECT_TRUE(mouse.Visible());
}

TEST(Dialogs, ChoiceBoxAnswers) {
  struct Row {
    const char* script;
    int answer;
  };
  // Clicks and digits name the choice directly. Esc answers 0, and the x before it picks neither
  // choice.
  const Row rows[] = {
      {"click left", 1}, {"click right", 2}, {"key 1", 1}, {"key 2", 2}, {"key x\nkey esc", 0}};
  for (const Row& r : rows) {
    Rig rig;
    rig.Boot(3);
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(r.script, message));
    EXPECT_EQ(rig.editor.Dialog().ChoiceBox(10, 10, 50, "Filter", "Rauschen", "Kontur"), r.answer)
        << r.script;
  }
}

}  // namespace
}  // namespace pixtra::editor
