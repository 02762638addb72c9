// The trace options file and the settings screen before a trace run.

#include "editor/trace_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor_rig.h"
#include "testsupport/file_bytes.h"

namespace pixtra::editor {
namespace {

namespace fs = std::filesystem;
using test::Rig;

TEST(TraceOptionsFile, LinesAreReadByTheirRules) {
  struct Case {
    std::string text;
    TraceOptions expected;
  };
  // Starts from the defaults and applies one change, so each case names just the fields its text
  // should alter.
  auto with = [](auto change) {
    TraceOptions o;
    change(o);
    return o;
  };
  // Numbers out of range are not all treated alike. CONICANGLE 99 is cut to 50, but SMOOTHANGLE 2
  // and CONICANGLE 70000 are ignored and leave the default. Text that is no number, or has letters
  // after it, is ignored too. In the case with 75 blanks the 80 characters end after "CONIC",
  // which is no key.
  const Case cases[] = {
      {"  conicon   no\r\n", with([](TraceOptions& o) { o.conicOn = false; })},
      {"CONICBUILD NO extra words\n", with([](TraceOptions& o) { o.conicBuild = false; })},
      {"CONICON YES\nCONICBUILD maybe\nCONICON\n", TraceOptions{}},
      // A value is looked for in the table: "N" is found where "NO" starts.
      {"CONICON N\n", with([](TraceOptions& o) { o.conicOn = false; })},
      {"CONICON ES\n", TraceOptions{}},
      {"SMOOTHANGLE 0\n", with([](TraceOptions& o) { o.smoothAngle = 0; })},
      {"SMOOTHANGLE 2\nSMOOTHANGLE -1\n", TraceOptions{}},
      {"CONICANGLE 99\n", with([](TraceOptions& o) { o.conicAngle = 50; })},
      {"CONICANGLE x\nCONICANGLE 12x\nCONICANGLE 70000\n", TraceOptions{}},
      {"LAMBDACORRECT 400\nLENFACTOR -5\n", with([](TraceOptions& o) {
         // Both ends of a range are limits: 400 comes down to 360 and -5 goes up to 0.
         o.lambdaCorrect = 360;
         o.lenFactor = 0;
       })},
      {"lambdaangle 12.5\n", with([](TraceOptions& o) { o.lambdaAngle = 10; })},
      {"LAMBDAANGLE 2.25\n\n\nUNKNOWN 7\n", with([](TraceOptions& o) { o.lambdaAngle = 2.25; })},
      {"LAMBDAANGLE nan\nLAMBDAANGLE 1e999\nLAMBDAANGLE\n", TraceOptions{}},
      // Only the first 80 characters of a line count.
      {std::string(75, ' ') + "CONICON NO\n", TraceOptions{}},
      {"\r\n\r\nLENFACTOR 7", with([](TraceOptions& o) { o.lenFactor = 7; })},
  };
  for (const Case& c : cases) {
    TraceOptions o;
    // The options start from the defaults and are changed in place, so an ignored line leaves
    // whatever stood there before.
    ApplyTraceOptions(c.text, o);
    EXPECT_EQ(o, c.expected) << c.text;
  }
}

TEST(TraceOptionsFile, WrittenWithPaddedKeysAndReadBack) {
  // Keys are padded to 15 columns. The real number is written five wide with two decimals, hence
  // the extra blank before 4.30, which goes when the value is 10.00.
  EXPECT_EQ(FormatTraceOptions(TraceOptions{}),
            "CONICON        YES\r\nCONICBUILD     YES\r\nSMOOTHANGLE    1\r\n"
            "CONICANGLE     46\r\nLAMBDACORRECT  40\r\nLENFACTOR      25\r\n"
            "LAMBDAANGLE     4.30\r\n");
  Rig rig;
  EXPECT_EQ(ReadTraceOptions(rig.pc.dos), TraceOptions{});  // no file: the defaults
  // The values lie within their limits, so reading them back does not alter them, and all but
  // conicBuild differ from the defaults. A reader that fell back to the defaults would therefore
  // be noticed.
  TraceOptions o{false, true, 0, 3, 359, 50, 10.0};
  std::string message;
  ASSERT_TRUE(WriteTraceOptions(rig.pc.dos, o, message)) << message;
  EXPECT_EQ(ReadTraceOptions(rig.pc.dos), o);
  EXPECT_NE(testsupport::ReadText(rig.dir / "TRACE.OPT").find("LAMBDAANGLE    10.00\r\n"),
            std::string::npos);

  // Found whatever its case; a directory of that name is not written over.
  fs::rename(rig.dir / "TRACE.OPT", rig.dir / "trace.opt");
  EXPECT_EQ(ReadTraceOptions(rig.pc.dos), o);
  fs::remove(rig.dir / "trace.opt");
  // A directory under the file's name makes the write fail on any system, without depending on
  // access rights.
  fs::create_directory(rig.dir / "TRACE.OPT");
  EXPECT_FALSE(WriteTraceOptions(rig.pc.dos, o, message));
  EXPECT_FALSE(message.empty());
  EXPECT_TRUE(fs::is_directory(rig.dir / "TRACE.OPT"));
}

TEST(TraceOptionsFile, ReadAtStartUp) {
  Rig rig;
  const std::string text = "CONICANGLE 12\r\n";
  // The file must exist before StartUp, which is where it is read.
  testsupport::WriteBytes(rig.dir / "TRACE.OPT", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_TRUE(rig.editor.StartUp({"3"}));
  EXPECT_EQ(rig.editor.State().traceOptions.conicAngle, 12);
  // Options taken from a file already count as changed, although nobody has edited them on the
  // screen.
  EXPECT_TRUE(rig.editor.State().traceOptionsChanged);
  rig.editor.ExitProcedure();
}

// Pointer positions of the screen's fields and buttons.
constexpr const char* kChange = "move 200 258\nclick left\npolls 4\n";
// The buttons' labels are in text row 32, pixel rows 256 to 263, so y = 258 hits each of them. The
// polls after a click give the screen time to act on it before the next step.
constexpr const char* kStart = "move 314 258\nclick left\npolls 4\n";
constexpr const char* kCancel = "move 420 258\nclick left\npolls 4\n";
std::string FieldLine(int line) { return "move 300 " + std::to_string(128 + 16 * line + 3) + "\n"; }

// Script collects input and Run then plays it, because the settings screen keeps control until a
// button closes it. All scripts, including the closing click, therefore have to be added before
// Run.
struct Screen {
  Rig rig;
  TraceOptions options;
  bool changed = false;
  bool started = false;
  Screen() { rig.Boot(3); }
  void Script(const std::string& s) {
    std::string message;
    // In a helper a failed ASSERT leaves just this helper; the test that called it goes on.
    ASSERT_TRUE(rig.presenter.AddScript(s, message)) << message;
  }
  void Run() {
    started = TraceSettingsScreen(rig.editor.Driver(), rig.editor.Mouse(), rig.editor.Dialog(),
                                  options, changed);
  }
};

TEST(TraceSettingsScreen, ShowsTheOptionsAndStartsOrCancels) {
  {
    Screen s;
    std::string lines[9];
    s.Script("polls 4\n");
    // The callback takes its place in the script's order, so it reads the texts while the screen
    // is still open. After Run they could no longer be relied on.
    s.rig.presenter.Call([&] {
      s.rig.editor.Mouse().Hide();  // the pointer sits on "Start"
      lines[0] = s.rig.TextAt(27, 14, 15);
      for (int i = 0; i < 7; ++i) lines[i + 1] = s.rig.TextAt(27, 16 + 2 * i, 25);
      lines[8] = s.rig.TextAt(21, 32, 37);
      s.rig.editor.Mouse().Show();
    });
    s.Script(kStart);
    s.Run();
    EXPECT_TRUE(s.started);
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(lines[0], "Einstellungen :");
    EXPECT_EQ(lines[1], "Kurvenerkennung   :   EIN");
    // The smoothing angle is a number in the options, but the screen shows it as a switch: 1 reads
    // EIN.
    EXPECT_EQ(lines[3], "Linien glätten    :   EIN");
    EXPECT_EQ(lines[4], "Max. Linienwinkel :    46");
    EXPECT_EQ(lines[5], "Winkelverkürzung  :    40");
    // The screen shows one decimal, so the default 4.30 appears as 4.3.
    EXPECT_EQ(lines[7], "V-Parameter       :   4.3");
    EXPECT_EQ(lines[8], "│ Ändern  │  │  Start  │  │ Abbruch │");
  }
  // The right button has to act like a click on Abbruch.
  for (const char* cancel : {kCancel, "click right\npolls 4\n"}) {
    Screen s;
    s.Script(cancel);
    s.Run();
    EXPECT_FALSE(s.started) << cancel;
  }
}

TEST(TraceSettingsScreen, EditModeChangesAndLimitsTheValues) {
  Screen s;
  std::string shown[4];
  s.Script(kChange);
  // Start and Abbruch do nothing while editing.
  s.Script(kStart);
  s.Script(kCancel);
  s.Script(FieldLine(0) + "click left\npolls 4\n");
  s.Script(FieldLine(2) + "click left\npolls 4\n");
  // A number field opens with its old value, so Esc clears it before the new one is typed. 60 is
  // above the limit and becomes 50; the fields below are limited in the same way, 400 to 360, -5
  // to 0 and 12.75 to 10.0.
  s.Script(FieldLine(3) + "click left\npolls 4\nkey esc\ntext 60\nkey enter\npolls 4\n");
  s.Script(FieldLine(4) + "click left\npolls 4\nkey esc\ntext 400\nkey enter\npolls 4\n");
  s.Script(FieldLine(5) + "click left\npolls 4\nkey esc\ntext -5\nkey enter\npolls 4\n");
  s.Script(FieldLine(6) + "click left\npolls 4\nkey esc\ntext 12.75\nkey enter\npolls 4\n");
  // The gap between two lines does nothing.
  s.Script("move 300 140\nclick left\npolls 4\n");
  s.rig.presenter.Call([&] {
    shown[0] = s.rig.TextAt(27, 16, 25);
    shown[1] = s.rig.TextAt(27, 22, 25);
    shown[2] = s.rig.TextAt(27, 28, 25);
  });
  // A second click on the same button ends edit mode. Without it the Start click would have no
  // effect, like the one at the beginning.
  s.Script(kChange);
  s.Script(kStart);
  s.Run();
  EXPECT_TRUE(s.started);
  EXPECT_TRUE(s.changed);
  const TraceOptions expected{false, true, 0, 50, 360, 0, 10.0};
  EXPECT_EQ(s.options, expected);
  EXPECT_EQ(shown[0], "Kurvenerkennung   :   AUS");
  EXPECT_EQ(shown[1], "Max. Linienwinkel :    50");
  EXPECT_EQ(shown[2], "V-Parameter       :  10.0");
}

TEST(TraceSettingsScreen, NoNumberCountsAsZero) {
  Screen s;
  s.Script(kChange);
  // Esc and Enter leave the field empty, and the two points in the next field are no number
  // either. Both are stored as 0 instead of the old value being kept.
  s.Script(FieldLine(4) + "click left\npolls 4\nkey esc\nkey enter\npolls 4\n");
  s.Script(FieldLine(6) + "click left\npolls 4\nkey esc\ntext ..\nkey enter\npolls 4\n");
  s.Script(kChange);
  s.Script(kCancel);
  s.Run();
  // Cancelling refuses the trace run but does not undo the edits: the options still hold the two
  // zeros.
  EXPECT_FALSE(s.started);
  EXPECT_EQ(s.options.lambdaCorrect, 0);
  EXPECT_EQ(s.options.lambdaAngle, 0.0);
}

TEST(TraceSettingsScreen, Screenshot) {
  const char* dir = std::getenv("PXT_SHOTS");
  // Without the environment variable there is nowhere to put the picture, so the test is skipped,
  // not failed.
  if (dir == nullptr) GTEST_SKIP() << "PXT_SHOTS names where screenshots go";
  Screen s;
  s.rig.presenter.SetShotDirectory(dir);
  s.Script(kChange + FieldLine(0) + "click left\npolls 4\nshot trace-settings.png\n" + kChange +
           kStart);
  s.Run();
  EXPECT_EQ(s.rig.presenter.FailedShots(), 0);
}

}  // namespace
}  // namespace pixtra::editor
