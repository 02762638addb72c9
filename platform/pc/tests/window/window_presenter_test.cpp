/*
 * Checks WindowPresenter against a real Pc on Qt's offscreen platform. A test puts the card into a
 * mode, opens the window, lets Wait run the event loop, and then compares the window's pixels or
 * sends Qt events to its widget and reads what reached the PC's mouse and keyboard. The last test
 * runs a small shell script through DOS Exec and has it answered by keys typed into the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pc/pc.h"
#include "pc/screen_image.h"
#include "pc/window_presenter.h"

using namespace pixtra::pc;

namespace {

PcConfig Card(CardKind card) {
  PcConfig c;
  c.card = card;
  return c;
}

class WindowPresenterTest : public testing::Test {
 protected:
  // Must be in place before the first presenter creates the QApplication, which reads it. The last
  // argument 0 leaves a platform chosen from outside alone.
  static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
};

TEST_F(WindowPresenterTest, ShowsTheModeScaledWithItsAspect) {
  struct Row {
    CardKind card;
    int width, height;  // window at scale 2
  };
  // The factor across is 2 throughout; down it is 2 for 480 lines, giving 960, and 3 for 348 and
  // 350 lines, giving 1044 and 1050.
  const Row rows[] = {{CardKind::Vga, 1280, 960},
                      {CardKind::Hercules, 1440, 1044},
                      {CardKind::EgaColour, 1280, 1050}};
  for (const Row& r : rows) {
    Pc pc(Card(r.card));
    if (r.card == CardKind::Hercules) {
      pc.Out(0x3BF, 3);
      pc.Out(0x3B8, 0x0A);
      pc.memory.SetByte(kBiosDataSegment, kBiosVideoMode, 6);
    } else {
      pc.video.SetMode(r.card == CardKind::Vga ? 0x11 : 0x10);
    }
    const DisplayFrame f = pc.video.Frame();
    auto bytes = pc.memory.Span(f.segment, 0, 0x8000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    WindowPresenter window(pc, 2);
    window.Wait(40);  // at least one frame
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = window.FramePixels(w, h);
    EXPECT_EQ(w, r.width);
    EXPECT_EQ(h, r.height);
    // Converts the same memory directly, so what is checked is the presenter's path from frame to
    // window, not the conversion itself.
    std::vector<uint32_t> want(shown.size());
    ConvertScaled(pc.memory, f, ScaleFor(f, 2), want.data(), w);
    EXPECT_EQ(shown, want);
  }
}

TEST_F(WindowPresenterTest, MouseOfTheWindowReachesTheDriver) {
  Pc pc(Card(CardKind::Hercules));
  pc.Out(0x3BF, 3);
  pc.Out(0x3B8, 0x0A);
  // Without this byte the mouse driver would take the screen for text, whatever the ports say.
  pc.memory.SetByte(kBiosDataSegment, kBiosVideoMode, 6);
  WindowPresenter window(pc, 2);
  window.Wait(20);
  QWidget* widget = window.Widget();
  // Window pixel (801, 301) is screen pixel (400, 100) at factors 2 × 3.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(801, 301), QPointF(801, 301), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  const MouseState s = pc.mouse.Poll();
  EXPECT_EQ(s.x, 400);
  EXPECT_EQ(s.y, 100);
  EXPECT_EQ(s.buttons, 1);
}

TEST_F(WindowPresenterTest, KeysOfTheWindowReachTheKeyboard) {
  Pc pc(Card(CardKind::Vga));
  WindowPresenter window(pc, 1);
  window.Wait(20);
  struct Row {
    int qtKey;
    QString text;
    KeyStroke stroke;
  };
  // Return carries text as well but must come with its scan code; P has no table entry and gets
  // its character with scan code 0.
  const Row rows[] = {
      {Qt::Key_Return, "\r", {13, scan::kEnter}},
      {Qt::Key_Escape, "", {27, scan::kEscape}},
      {Qt::Key_Home, "", {0, scan::kHome}},
      {Qt::Key_End, "", {0, scan::kEnd}},
      {Qt::Key_PageUp, "", {0, scan::kPageUp}},
      {Qt::Key_PageDown, "", {0, scan::kPageDown}},
      {Qt::Key_Up, "", {0, scan::kUp}},
      {Qt::Key_F3, "", {0, scan::kF1 + 2}},
      {Qt::Key_P, "P", {'P', 0}},
  };
  for (const Row& r : rows) {
    QKeyEvent key(QEvent::KeyPress, r.qtKey, Qt::NoModifier, r.text);
    QApplication::sendEvent(window.Widget(), &key);
    ASSERT_TRUE(pc.keyboard.KeyAvailable()) << r.qtKey;
    EXPECT_EQ(pc.keyboard.ReadKey(), r.stroke) << r.qtKey;
  }
}

// A started program that asks on the text screen gets what is typed into the
// window while it runs.
TEST_F(WindowPresenterTest, KeysTypedInTheWindowReachAStartedProgram) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pixtra-window-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "filter") << "#!/bin/sh\nprintf 'Welcher? '\nread a\necho \"[$a]\"\n";
  fs::permissions(dir / "filter", fs::perms::owner_all);
  struct Row {
    std::vector<std::pair<int, QString>> keys;
    const char* shown;
    int exitCode;
  };
  const Row rows[] = {
      {{{Qt::Key_4, "4"}, {Qt::Key_Return, "\r"}}, "[4]", 0},
      {{{Qt::Key_C, "\x03"}}, "^C", 128 + 2},
  };
  for (const Row& r : rows) {
    Pc pc(Card(CardKind::Vga));
    pc.SetEchoToHost(false);
    pc.video.SetMode(0x03);
    std::string console;
    pc.dos.SetConsoleSink([&](std::string_view t) { console += t; });
    pc.dos.SetProgramDirectory(dir);
    // Declared after pc, so it goes first; its destructor still asks pc for the current host.
    WindowPresenter window(pc, 1);
    window.Wait(20);
    // Posted rather than sent, so the keys wait in Qt's queue until the presenter pumps events
    // during Exec. Qt deletes posted events itself, hence new.
    for (const auto& [key, text] : r.keys)
      QApplication::postEvent(
          window.Widget(),
          new QKeyEvent(QEvent::KeyPress, key,
                        text == "\x03" ? Qt::ControlModifier : Qt::NoModifier, text));
    int code = -1;
    EXPECT_EQ(pc.dos.Exec("FILTER.EXE", "", code, Dos::ExecInput::Keyboard), 0);
    EXPECT_EQ(code, r.exitCode) << console;
    EXPECT_NE(console.find(r.shown), std::string::npos) << console;
  }
  fs::remove_all(dir);
}

}  // namespace
