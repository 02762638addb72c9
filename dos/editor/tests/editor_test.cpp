// The editor program: command line, start-up, command bar, main loop, exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "editor/canvas.h"
#include "editor/command_bar.h"
#include "editor/editor.h"
#include "editor/title_picture.h"
#include "editor_rig.h"
#include "picture.h"
#include "platform/program_start.h"
#include "testsupport/file_bytes.h"

namespace fs = std::filesystem;

namespace pixtra::editor {
namespace {

using test::Rig;

// Pins the geometry of the bar point by point. The label band starts a new field each 78 pixels
// from x = 12, and label k answers -(k + 1) in the upper band and -(k + 9) in the lower one: (90,
// 14) has k = 78 / 78 = 1 and gives -2, (600, 70) has k = 588 / 78 = 7 and gives -16. Many rows
// sit on an edge or one pixel past it, so an off-by-one in HitTest shows up here.
TEST(CommandBar, HitTestTable) {
  struct Row {
    int x, y, code;
  };
  const Row rows[] = {
      {12, 24, 1},    {80, 47, 1},   {81, 30, 0},   {84, 30, 0},   {90, 30, 2},    {168, 30, 4},
      {180, 30, 4},   {184, 30, 0},  {188, 30, 5},  {206, 30, 24}, {236, 30, 24},  {246, 30, 6},
      {284, 30, 7},   {324, 30, 8},  {362, 30, 9},  {402, 30, 10}, {440, 30, 11},  {480, 30, 26},
      {518, 30, 12},  {558, 30, 13}, {596, 30, 23}, {626, 47, 23}, {627, 30, 0},   {5, 30, 0},
      {30, 22, 0},    {30, 48, 0},   {12, 74, 14},  {11, 80, 0},   {90, 80, 15},   {168, 80, 16},
      {246, 80, 17},  {324, 80, 18}, {362, 80, 25}, {402, 80, 19}, {480, 80, 20},  {558, 80, 21},
      {626, 97, 21},  {627, 80, 0},  {628, 80, 0},  {12, 7, -1},   {80, 20, -1},   {81, 14, 0},
      {90, 14, -2},   {558, 14, -8}, {626, 14, -8}, {12, 57, -9},  {600, 70, -16}, {558, 104, 22},
      {626, 111, 22}, {557, 106, 0}, {627, 106, 0}, {558, 112, 0}, {300, 115, 0},  {300, 52, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(HitTest(r.x, r.y), r.code) << r.x << "," << r.y;
}

// The picture and the click fields are checked against each other, so moving a button in one
// without the other fails here.
TEST(CommandBar, PictureHasTheFieldsOfTheHitTest) {
  std::vector<uint8_t> bar = CommandBarPicture();
  // 80 bytes make a row of 640 pixels, one bit each.
  ASSERT_EQ(bar.size(), 80u * kBarRows);
  Canvas c(bar.data(), 80, kBarRows);
  // Every command field is a white button on the black bar, inside its bounds.
  for (auto [fields, top] : {std::pair{CommandRow1(), 24}, {CommandRow2(), 74}}) {
    for (const CommandField& f : fields) {
      // A button covers rows top to top + 23, so row 1 spans 24 to 47. The probes sit one pixel
      // inside two opposite corners and just outside the four sides; a field whose x1 or x2 is off
      // shows as a wrong colour.
      EXPECT_TRUE(c.IsWhite(f.x1 + 1, top + 1)) << f.code;
      EXPECT_TRUE(c.IsWhite(f.x2 - 1, top + 22)) << f.code;
      EXPECT_FALSE(c.IsWhite(f.x1 - 1, top + 10)) << f.code;
      EXPECT_FALSE(c.IsWhite(f.x2 + 1, top + 10)) << f.code;
      EXPECT_FALSE(c.IsWhite(f.x1 + 1, top - 1)) << f.code;
      EXPECT_FALSE(c.IsWhite(f.x1 + 1, top + 24)) << f.code;
    }
  }
  // The label bands are dotted only inside the label fields.
  for (int k = 0; k < 8; ++k) {
    // Label k spans x = 12 + 78k to 80 + 78k and the gap after it nine columns; for k = 7 that is
    // 558 to 626 and 627 to 635. A label has 14 × 69 = 966 pixels, so more than 40 white ones mean
    // a pattern and not a few stray dots.
    int dots = 0, gap = 0;
    for (int y = 7; y <= 20; ++y) {
      for (int x = 12 + 78 * k; x <= 80 + 78 * k; ++x) dots += c.IsWhite(x, y);
      for (int x = 81 + 78 * k; x < 90 + 78 * k && x < 640; ++x) gap += c.IsWhite(x, y);
    }
    EXPECT_GT(dots, 40) << k;
    EXPECT_EQ(gap, 0) << k;
  }
}

TEST(CommandLine, ModeAndPathInAnyOrder) {
  Rig rig;
  fs::create_directories(rig.dir / "tmp");
  // Grows by 8 from 3, so it stops at 3 + 9 × 8 = 75 characters, over the limit of 68. The
  // directory does not exist, yet its row expects error word 0: the length is judged before the
  // path is looked up.
  std::string longPath = "C:\\";
  while (longPath.size() < 70) longPath += "ABCDEFG\\";
  struct Row {
    std::vector<std::string> args;
    CommandLine want;
  };
  // The error word adds up bits: 1 for a wrong or repeated mode, 4 for a bad path, 8 for a second
  // path. A good path then a bad one gives 4 + 8 = 12 and an empty path; a bad one then a good one
  // gives 8, since the later path replaces both the earlier path and its 4. An accepted directory
  // gets a closing backslash, but a bare "C:" stays as it is.
  const Row rows[] = {
      {{}, {0, "", 0, false}},
      {{"3", "C:\\TMP"}, {3, "C:\\TMP\\", 0, false}},
      {{"C:\\TMP", "3"}, {3, "C:\\TMP\\", 0, false}},
      {{"c:\\tmp\\"}, {0, "C:\\TMP\\", 0, false}},
      {{"C:"}, {0, "C:", 0, false}},
      {{"5"}, {0, "", 1, false}},
      {{"3", "4"}, {4, "", 1, false}},
      {{"C:\\NOPE"}, {0, "", 4, false}},
      {{"C:\\TMP", "C:\\NOPE"}, {0, "", 12, false}},
      {{"C:\\NOPE", "C:\\TMP"}, {0, "C:\\TMP\\", 8, false}},
      {{"Q:\\"}, {0, "", 4, false}},
      {{longPath}, {0, "", 0, true}},
  };
  for (const Row& r : rows) {
    const CommandLine got = ParseCommandLine(r.args, rig.pc.dos);
    EXPECT_EQ(got.mode, r.want.mode) << testing::PrintToString(r.args);
    EXPECT_EQ(got.bufferPath, r.want.bufferPath) << testing::PrintToString(r.args);
    EXPECT_EQ(got.errorWord, r.want.errorWord) << testing::PrintToString(r.args);
    EXPECT_EQ(got.pathTooLong, r.want.pathTooLong) << testing::PrintToString(r.args);
  }
}

TEST(StartUp, RefusesABadCommandLineWithItsMessages) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  // The second row sets two error bits at once and must print both messages. The third path has 3
  // + 70 = 73 characters.
  const Row rows[] = {
      {{"5"},
       {"#####   Fehler   #####", "==> Falscher Grafik-Mode  !",
        "    Zulässige Grafik-Modi : 1=EGA Mono,  2=EGA Farbe,",
        "                            3=VGA     ,  4=Hercules"}},
      {{"C:\\A", "C:\\B"}, {"==> Pfad nicht korrekt !", "==> Zu viele Parameter !"}},
      {{std::string("C:\\") + std::string(70, 'X')}, {"==> Pfad zu lang (höchstens 68 Zeichen) !"}},
  };
  for (const Row& r : rows) {
    Rig rig;
    // A refused command line still ends with exit code 0; only the console text tells the user.
    EXPECT_EQ(rig.editor.Run(r.args), 0);
    // Each line is searched for on its own, so their order is not tested. The console text is
    // already converted from code page 437, which lets the umlauts compare.
    for (const std::string& line : r.lines)
      EXPECT_NE(rig.console.find(line), std::string::npos) << rig.console;
    EXPECT_NE(rig.console.find('\a'), std::string::npos);
    // The command line must be judged before the lock or a work file is made.
    EXPECT_TRUE(fs::is_empty(rig.dir)) << "a file was created";
  }
}

TEST(StartUp, NeedsACardAndAMouse) {
  {
    // The blocks keep the two rigs apart in time. Both use the same scratch directory, named after
    // the process and the test, and a rig clears it when made and removes it when destroyed, so
    // two untagged rigs must not live together in one test.
    Rig rig(pc::CardKind::None);
    EXPECT_EQ(rig.editor.Run({}), 0);
    EXPECT_NE(rig.console.find("Programm läuft nur auf EGA- , VGA- oder Hercules-Karte !"),
              std::string::npos);
  }
  {
    Rig rig;
    // Taken away after the editor is constructed, so the mouse has to be looked for during Run.
    rig.pc.mouse.SetPresent(false);
    EXPECT_EQ(rig.editor.Run({}), 0);
    EXPECT_NE(rig.console.find("Programm läuft nur mit MAUS , habe keine Maus gefunden !"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(rig.dir));
  }
}

TEST(StartUp, WorkFileNamesCarryTheBufferPath) {
  struct Row {
    std::vector<std::string> args;
    std::string first, trace;
  };
  // The trace names end in a blank, which is part of the expected value. Below, cutting 4
  // characters takes off "BMP " to build the VAF name, and cutting 5 takes off "1.PXT" to build
  // the fourth work file.
  const Row rows[] = {
      {{"3", "C:\\TMP"}, "C:\\TMP\\PXT$$$$1.PXT", "C:\\TMP\\TRACE.BMP "},
      {{"C:"}, "C:PXT$$$$1.PXT", "C:TRACE.BMP "},
      {{}, "PXT$$$$1.PXT", "TRACE.BMP "},
  };
  for (const Row& r : rows) {
    Rig rig;
    fs::create_directories(rig.dir / "TMP");
    ASSERT_TRUE(rig.editor.StartUp(r.args)) << rig.console;
    EXPECT_EQ(rig.editor.State().workFiles[0], r.first);
    EXPECT_EQ(rig.editor.State().workFiles[3], r.first.substr(0, r.first.size() - 5) + "4.PXT");
    EXPECT_EQ(rig.editor.State().workFiles[4], r.trace);
    EXPECT_EQ(rig.editor.State().workFiles[5], r.trace.substr(0, r.trace.size() - 4) + "VAF ");
    EXPECT_TRUE(rig.editor.State().graphicsActive);
    EXPECT_EQ(rig.editor.State().imageFileName, "");
    // A drive's letter stands at its place in the alphabet, so C is at index 2, with blanks for
    // drives that are absent.
    EXPECT_EQ(rig.editor.State().driveLetters, "  C                       ");
    rig.editor.ExitProcedure();
    EXPECT_FALSE(rig.editor.State().graphicsActive);
    EXPECT_EQ(rig.pc.video.Frame().kind, pc::DisplayFrame::Kind::Text);
  }
}

TEST(StartUp, ShowsTheTitlePictureForASecond) {
  Rig rig;
  const std::vector<uint8_t> art = TitleArtwork();
  // Has to be on the drive before StartUp, which shows the picture.
  pixtra::testsupport::WriteBytes(rig.dir / "pixtra.tit", EncodeTitlePicture(art, 80, kTitleRows));
  std::vector<uint8_t> seen;
  int64_t shownAt = -1;
  // The presenter's shot step stands in for a look at the screen while the
  // editor waits.
  struct Look : pc::Host {
    Rig& rig;
    std::vector<uint8_t>& seen;
    int64_t& at;
    Look(Rig& r, std::vector<uint8_t>& s, int64_t& a) : rig(r), seen(s), at(a) {}
    void Pump() override { rig.presenter.Pump(); }
    void Wait(int ms) override {
      // Only the first wait takes the copy and the time; later waits find seen filled. 80 × 480
      // bytes are the whole 640 × 480 screen.
      if (seen.empty()) {
        seen.resize(80 * 480);
        rig.editor.Driver().ReadScreen(80, 480, seen.data());
        at = rig.pc.NowMs();
      }
      // Passed on so that the emulated time moves; without it the editor's wait would not end.
      rig.presenter.Wait(ms);
    }
  } look(rig, seen, shownAt);
  rig.pc.SetHost(&look);
  ASSERT_TRUE(rig.editor.StartUp({"3"}));
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::equal(art.begin(), art.end(), seen.begin()));
  // Measured on the emulated clock, from the first wait to the return of StartUp.
  EXPECT_GE(rig.pc.NowMs() - shownAt, 1000);
  // look is destroyed before rig, so the machine must not keep pointing to it.
  rig.pc.SetHost(&rig.presenter);
}

// Loading a start image larger than the screen shows a message; the
// pointer must stay hidden through it, or it saves the blank screen under
// it and gives that back over the image at its first move.
TEST(StartUp, ThePointersFirstMoveLeavesTheStartImageWhole) {
  Rig rig;
  // An all-black image makes leftovers of the blank screen easy to find: they would be white.
  rig.editor.SetStartImage(
      [&](Editor&) { return rig.Image(1280, 960, [](int, int) { return true; }); });
  std::vector<uint8_t> screen;
  std::string message;
  ASSERT_TRUE(rig.presenter.AddScript("polls 4\nmove 100 400\npolls 4\n", message)) << message;
  // Scripts and calls run in the order they were added while the editor waits, so this copy is
  // taken after the pointer has left its first place.
  rig.presenter.Call([&] { screen = test::ScreenNow(rig); });
  // (590, 80) lies in the last button of the second row, code 21 in the hit-test table. It leaves
  // the program, and J confirms.
  ASSERT_TRUE(rig.presenter.AddScript("move 590 80\nclick left\npolls 10\nkey J\n", message));
  ASSERT_TRUE(rig.editor.StartUp({"3"}));
  rig.editor.MainLoop();
  rig.editor.End();
  ASSERT_FALSE(screen.empty());
  // The pointer starts at the middle of the screen, below the command bar.
  int white = 0;
  // Looks at 24 × 16 pixels from (320, 240), the middle of the screen, where the pointer stood
  // before the move.
  for (int y = 240; y < 256; ++y)
    for (int x = 320; x < 344; ++x) white += !test::ScreenBlack(screen, x, y);
  EXPECT_EQ(white, 0);
}

TEST(TitlePicture, DecodesWhatItEncodesAndRefusesDamage) {
  std::vector<uint8_t> bits(80 * 10);
  // Mixes runs of six 255s with single changing bytes, so both repeated and varied data go through
  // the encoder.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i % 7 == 0 ? i : 255);
  const std::vector<uint8_t> file = EncodeTitlePicture(bits, 80, 10);
  // The filler 0x55 reveals writes: the byte after the ten rows must still hold it, and a refused
  // file must leave the whole view as it was. So the decoder has to check a file completely before
  // it writes.
  std::vector<uint8_t> view(kViewBytes, 0x55);
  ASSERT_TRUE(DecodeTitlePicture(file.data(), file.size(), view.data()));
  EXPECT_TRUE(std::equal(bits.begin(), bits.end(), view.begin()));
  EXPECT_EQ(view[80 * 10], 0x55);
  std::vector<uint8_t> untouched(kViewBytes, 0x55);
  // Seven bytes cut the row count, held in bytes 6 and 7, in half; the last cut lacks a single
  // byte.
  for (size_t cut : {size_t{0}, size_t{7}, file.size() / 2, file.size() - 1}) {
    std::vector<uint8_t> v(kViewBytes, 0x55);
    EXPECT_FALSE(DecodeTitlePicture(file.data(), cut, v.data())) << cut;
    EXPECT_EQ(v, untouched) << cut;
  }
  std::vector<uint8_t> bad = file;
  // 65535 rows of 80 bytes would be 5,242,800 bytes, while the file holds data for ten rows.
  bad[6] = 0xFF;  // 65535 rows
  bad[7] = 0xFF;
  EXPECT_FALSE(DecodeTitlePicture(bad.data(), bad.size(), view.data()));
}

TEST(MainLoop, CommandsWithoutAnImageSayWhy) {
  Rig rig;
  std::string notice, info;
  std::string message;
  // Invert needs an image; pixel information works without one.
  ASSERT_TRUE(rig.presenter.AddScript("polls 4\nmove 40 30\nclick left\npolls 20\n", message));
  rig.presenter.Call([&] { notice = rig.TextAt(27, 22, 26); });
  // The first click dismisses the notice; until then the editor takes no new command.
  ASSERT_TRUE(rig.presenter.AddScript("click left\npolls 10\nmove 570 30\nclick left\npolls 10\n",
                                      message));
  rig.presenter.Call([&] { info = rig.TextAt(26, 12, 27); });
  ASSERT_TRUE(rig.presenter.AddScript(
      "click left\npolls 10\nmove 590 80\nclick left\npolls 10\nkey J\n", message));
  EXPECT_EQ(rig.editor.Run({"3"}), 0);
  EXPECT_EQ(notice, "Es ist kein Bild geladen .");
  EXPECT_EQ(info, "***  Pixel-Information  ***");
  ASSERT_FALSE(rig.pc.speaker.Tones().empty());
  EXPECT_TRUE(rig.editor.State().exitFlag);
  EXPECT_FALSE(rig.editor.State().graphicsActive);
}

TEST(MainLoop, PackAndRotateAreRefusedAfterASpecialVectorisation) {
  for (int code : {17, 25}) {
    Rig rig;
    // Boot sets up only the screen, mouse and work file name, so Dispatch can be called directly
    // without the main loop.
    rig.Boot(3);
    rig.editor.State().specialVectorisation = true;
    std::string notice, message;
    // Queued before Dispatch, because the notice waits for its click inside that call. The length
    // 42 counts screen cells; the expected text is 43 bytes long, as ö takes two in UTF-8.
    ASSERT_TRUE(rig.presenter.AddScript("polls 4\n", message));
    rig.presenter.Call([&] { notice = rig.TextAt(18, 22, 42); });
    ASSERT_TRUE(rig.presenter.AddScript("click left\n", message));
    rig.editor.Dispatch(code);
    EXPECT_EQ(notice, "Bei Spezial-Vektorisierung nicht möglich !") << code;
    EXPECT_EQ(rig.pc.speaker.Tones().size(), 1u);
  }
}

TEST(MainLoop, RightClickHidesTheBarAndHelpExplains) {
  Rig rig;
  fs::create_directories(rig.dir / "TMP");
  std::vector<uint8_t> top(80 * 120);
  std::string help, status;
  pc::HeadlessPresenter& h = rig.presenter;
  std::string message;
  auto script = [&](const char* text) { ASSERT_TRUE(h.AddScript(text, message)) << message; };
  script("polls 4\n");
  h.Call([&] { status = rig.TextAt(1, 13, 68) + "|" + rig.TextAt(70, 13, 8); });
  script("move 300 300\nclick right\npolls 4\n");
  h.Call([&] {
    // The pointer is drawn into the screen memory and would spoil the copy; Show balances the Hide
    // so the editor finds it as before.
    rig.editor.Mouse().Hide();
    rig.editor.Driver().ReadScreen(80, 120, top.data());
    rig.editor.Mouse().Show();
  });
  // (30, 60) is in the first label of the lower band, code -9, which brings up the help for that
  // group.
  script("click left\npolls 4\nmove 30 60\nclick left\npolls 4\n");
  h.Call([&] { help = rig.TextAt(5, 25, 70); });
  script("click left\npolls 4\nmove 590 80\nclick left\npolls 10\nclick left\n");
  EXPECT_EQ(rig.editor.Run({"3", "C:\\TMP"}), 0);
  EXPECT_EQ(status,
            " File =           Pfad = C:\\                                        |FENSTER ");
  // While the bar is hidden the top rows show the (white) window view; the
  // coordinate display sits in row 1 only.
  EXPECT_TRUE(std::all_of(top.begin() + 80 * 16, top.end(), [](uint8_t b) { return b == 255; }));
  EXPECT_EQ(help, "         FILTER : Störungen im Pixelbild werden ausgefiltert          ");
  // PXT$$$$0.PXT is the lock file; it must go when the editor ends.
  EXPECT_FALSE(fs::exists(rig.dir / "TMP" / "PXT$$$$0.PXT"));
}

// Frames the rectangle from (x1, y1) to (x2, y2) on the screen.
std::string FrameScript(int x1, int y1, int x2, int y2) {
  // The polls between press and release let the editor see the button down and then up; each
  // corner needs its own full click.
  return "move " + std::to_string(x1) + " " + std::to_string(y1) +
         "\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove " + std::to_string(x2) + " " +
         std::to_string(y2) + "\npolls 4\npress left\npolls 4\nrelease\npolls 10\n";
}

// Between commands the screen holds the window view in either display mode;
// the mode ("VOLLBILD") only says on which view regions are framed. So the
// same clicks change the image at twice the place when framed on the full
// view of a 1280 x 400 image (scale 0.5), and what shows afterwards is the
// window view, already holding the change.
TEST(MainLoop, AfterACommandTheWindowShowsInEitherDisplayMode) {
  struct Case {
    const char* command;
    std::string clicks;
    Region window, full;  // where the image may change, framed on either view
    int x0;               // window offset afterwards
  };
  // In the full view of a 1280-pixel image one screen pixel stands for two, so this frame covers
  // (200, 100) to (400, 300) there.
  const std::string frame = FrameScript(100, 50, 200, 150);
  // Regions include both corners. {0, 0, -1, -1} is empty and means the image must not change at
  // all. The section click at x = 300 on the half-size view gives the window offset 300 × 2 = 600.
  const Case cases[] = {
      {"invert", "move 40 30\nclick left\npolls 20\n", {0, 0, 1279, 399}, {0, 0, 1279, 399}, 0},
      {"remove",
       "move 300 30\nclick left\npolls 10\n" + frame + "click right\npolls 10\n",
       {100, 50, 200, 150},
       {200, 100, 400, 300},
       0},
      {"thicken",
       "move 418 30\nclick left\npolls 10\n" + frame + "polls 400\nclick right\npolls 10\n",
       {100, 50, 200, 150},
       {200, 100, 400, 300},
       0},
      // The section is chosen on the full view in both modes.
      {"section",
       "move 120 30\nclick left\npolls 20\nmove 300 0\npolls 10\nclick left\npolls 10\n",
       {0, 0, -1, -1},
       {0, 0, -1, -1},
       600},
  };
  // A checkerboard of 12-pixel squares, so that thickening has edges to
  // grow and the two views differ.
  auto board = [](int x, int y) { return (x / 12 + y / 12) % 2 == 0; };
  for (const Case& c : cases) {
    for (const bool fullMode : {false, true}) {
      SCOPED_TRACE(std::string(c.command) + (fullMode ? " in full-view mode" : " in window mode"));
      Rig rig;
      rig.editor.SetStartImage([&](Editor&) { return rig.Image(1280, 400, board); });
      pc::HeadlessPresenter& h = rig.presenter;
      std::string message, statusBefore, statusAfter;
      std::vector<uint8_t> beforeToggle, afterToggle, shown, window;
      auto script = [&](const std::string& text) {
        ASSERT_TRUE(h.AddScript(text, message)) << message;
      };
      auto modeText = [&] {
        rig.editor.Mouse().Hide();
        const std::string text = rig.TextAt(70, 13, 8);
        rig.editor.Mouse().Show();
        return text;
      };
      script("polls 4\n");
      h.Call([&] { beforeToggle = test::ScreenNow(rig); });
      // (600, 107) lies in the field with code 22, which switches the display mode.
      if (fullMode) script("move 600 107\nclick left\npolls 10\n");
      h.Call([&] {
        afterToggle = test::ScreenNow(rig);
        statusBefore = modeText();
      });
      script(c.clicks + "polls 20\n");
      h.Call([&] {
        shown = test::ScreenNow(rig);
        // Copied now, together with the screen, so that both show the same moment.
        window = rig.editor.Store().WindowView();
        statusAfter = modeText();
      });
      script("move 590 80\nclick left\npolls 10\nkey J\n");
      // Called step by step instead of through Run, to leave room for reading the image before
      // End.
      rig.editor.StartUp({"3"});
      // The run ends with the work files gone: look at the image before.
      rig.editor.MainLoop();
      const test::Picture after = test::ReadBack(rig);
      rig.editor.End();

      const char* mode = fullMode ? "VOLLBILD" : "FENSTER ";
      EXPECT_EQ(statusBefore, mode);
      EXPECT_EQ(statusAfter, mode);
      // The toggle redraws nothing but the status line.
      for (int row = 0; row < 480; ++row) {
        if (row / 8 == 13) continue;
        ASSERT_TRUE(std::equal(beforeToggle.begin() + row * 80,
                               beforeToggle.begin() + row * 80 + 80,
                               afterToggle.begin() + row * 80))
            << "row " << row;
      }
      // Below the command bar the screen is the window view, which holds the
      // image at the window offset as it is now.
      EXPECT_EQ(rig.editor.Store().X0(), c.x0);
      ASSERT_EQ(after.w, 1280);
      int changed = 0, outside = 0;
      const Region& may = fullMode ? c.full : c.window;
      for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 1280; ++x) {
          // board is true for black, as is At, so a difference is a pixel the command changed.
          if (after.At(x, y) == board(x, y)) continue;
          ++changed;
          if (x < may.x1 || x > may.x2 || y < may.y1 || y > may.y2) ++outside;
        }
      }
      EXPECT_EQ(outside, 0);
      // A command with an empty region must change nothing, the others at least one pixel;
      // otherwise a click that missed its button would pass unnoticed.
      EXPECT_EQ(changed > 0, may.x2 >= may.x1);
      int stale = 0, offScreen = 0;
      // The bar covers the rows above 120, and the image ends at row 400. stale counts where the
      // window view lags behind the image, offScreen where the screen differs from the window
      // view.
      for (int y = 120; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
          stale += test::ScreenBlack(window, x, y) != after.At(c.x0 + x, y);
          offScreen += test::ScreenBlack(shown, x, y) != test::ScreenBlack(window, x, y);
        }
      }
      EXPECT_EQ(stale, 0);
      EXPECT_EQ(offScreen, 0);
    }
  }
}

TEST(WorkFiles, ASecondEditorOnTheSamePathIsRefusedAndDeletesNothing) {
  Rig first;
  ASSERT_TRUE(first.editor.StartUp({"3"}));
  ASSERT_TRUE(first.Image(64, 64, [](int x, int y) { return x == y; }));
  ASSERT_TRUE(fs::exists(first.dir / "PXT$$$$1.PXT"));
  {
    // Built by hand because a second Rig would get the same directory name and clear the first
    // editor's files.
    pc::Pc pc2(test::ConfigFor(pc::CardKind::Vga, first.dir));
    pc2.SetEchoToHost(false);
    std::string console;
    pc2.dos.SetConsoleSink([&](std::string_view t) { console += pc::FromCodePage437(t); });
    pc::HeadlessPresenter h2(pc2);
    // No input is expected here, so the first idle wait already ends the test.
    h2.SetOnExhausted([] { throw test::ScriptUsedUp(); });
    Editor second(pc2);
    EXPECT_EQ(second.Run({"3"}), 0);
    EXPECT_NE(console.find("==> Ein anderes PXT arbeitet mit den Dateien in diesem Pfad !"),
              std::string::npos);
  }
  EXPECT_TRUE(fs::exists(first.dir / "PXT$$$$1.PXT"));
  // Every work file goes with the editor that holds them, the lock too.
  for (const char* name : {"PXT$$$$2.PXT", "TRACE.BMP", "TRACE.VAF"})
    std::ofstream(first.dir / name) << "x";
  first.editor.ExitProcedure();
  EXPECT_TRUE(fs::is_empty(first.dir));
}

// The pxt program itself, headless, as a user starts it.
TEST(PxtProgram, RunsHeadlessFromItsCommandLine) {
  const fs::path dir = fs::temp_directory_path() / ("pixtra-pxt-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "work");
  // The wait of 1100 ms outlasts the one-second title, so the second shot shows the command bar.
  std::ofstream(dir / "script.txt") << "shot title.png\nwait 1100\npolls 4\nshot bar.png\n"
                                       "move 590 80\nclick left\npolls 10\nkey J\n";
  for (const char* mode : {"1", "2", "3", "4"}) {
    platform::ProgramStart start;
    start.program = fs::path(PIXTRA_BIN_DIR) / "pxt";
    start.args = {"--headless", "--script", (dir / "script.txt").string(), "--shots", dir.string(),
                  mode,         "C:\\WORK"};
    start.directory = dir;
    start.outputFile = dir / "out.txt";
    start.noInput = true;
    const platform::ProgramResult r = platform::RunProgram(start);
    ASSERT_TRUE(r.Succeeded()) << r.message << pixtra::testsupport::ReadText(dir / "out.txt");
    for (const char* png : {"title.png", "bar.png"}) {
      EXPECT_GT(fs::file_size(dir / png), 100u) << mode;
      // Removed so that the next mode has to produce its own pictures.
      fs::remove(dir / png);
    }
    EXPECT_TRUE(fs::is_empty(dir / "work")) << mode;
  }
  // Killed while it runs, it still cleans up after itself.
  std::ofstream(dir / "long.txt") << "wait 1100\npolls 2000000000\n";
  platform::ProgramStart killed;
  killed.program = "/bin/sh";
  // $0 is the program path given after the script. The loop waits up to 200 × 0.05 s = 10 s for
  // the lock file, the listing records that it was there, and wait hands on the program's exit
  // code. A program simply ended by the signal would give 128 + 15 = 143 instead of 0.
  killed.args = {"-c",
                 "\"$0\" --headless --script long.txt 3 C:\\WORK & "
                 "for i in $(seq 200); do [ -e 'work/PXT$$$$0.PXT' ] && break; sleep 0.05; done; "
                 "ls work > listing.txt; kill -TERM $!; wait $!",
                 (fs::path(PIXTRA_BIN_DIR) / "pxt").string()};
  killed.directory = dir;
  killed.noInput = true;
  const platform::ProgramResult k = platform::RunProgram(killed);
  EXPECT_EQ(k.exitCode, 0) << k.message;
  // Without this, the empty directory below could also mean that the program never started work.
  EXPECT_NE(pixtra::testsupport::ReadText(dir / "listing.txt").find("PXT$$$$0.PXT"),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir / "work"));
  // A wrong mode is the editor's own refusal and ends with 0, while the bad --scale value below is
  // refused with exit code 2.
  platform::ProgramStart bad{
      fs::path(PIXTRA_BIN_DIR) / "pxt", {"--headless", "7"}, dir, dir / "out.txt", true};
  const platform::ProgramResult r = platform::RunProgram(bad);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(pixtra::testsupport::ReadText(dir / "out.txt").find("==> Falscher Grafik-Mode  !"),
            std::string::npos);
  platform::ProgramStart option{
      fs::path(PIXTRA_BIN_DIR) / "pxt", {"--scale", "99"}, dir, dir / "out.txt", true};
  EXPECT_EQ(platform::RunProgram(option).exitCode, 2);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pixtra::editor
