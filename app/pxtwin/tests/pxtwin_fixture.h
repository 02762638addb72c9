#pragma once
// The desktop program's test fixture: a program started with its own
// configuration and work directories, scripted answers on, and helpers to
// load images through the commands.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>

#include "../src/main_window.h"
#include "app/pxtwin.h"
#include "app/pxtwin_commands.h"
#include "platform/win/messages.h"
#include "platform/win/profile.h"
#include "raster/raster_file.h"
#include "testsupport/file_bytes.h"

namespace pixtra::pxtwin {

// A test image: a frame, a diagonal and a few dots, so codecs and views have
// something to get wrong.
inline raster::RasterImage Drawing(int w, int h) {
  raster::RasterImage image;
  raster::CreateBlankImage(image, w, h);
  for (int x = 0; x < w; ++x) image.SetPixel(x, 0, true), image.SetPixel(x, h - 1, true);
  for (int y = 0; y < h; ++y) image.SetPixel(0, y, true), image.SetPixel(w - 1, y, true);
  for (int i = 0; i < std::min(w, h); ++i) image.SetPixel(i, i, true);
  return image;
}

// The scripted answer for resource dialog `name`: its steps, then `result`.
inline win::Answer Dialog(const std::string& name, std::vector<win::Answer::Step> steps,
                          int result = win::IDCANCEL) {
  win::Answer a{"Dialog " + name, result, ""};
  a.steps = std::move(steps);
  return a;
}

inline void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint p) {
  Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  if (type == QEvent::MouseMove) buttons = Qt::LeftButton;
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)),
                type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline void PostClick(QWidget* w) {
  QPointF p(3, 3);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, p, w->mapToGlobal(p),
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, p, w->mapToGlobal(p),
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

class PxtwinTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pxtwin_test_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "config");
    win::SetAnswerScript(true);
  }
  void TearDown() override {
    app_.reset();
    win::SetAnswerScript(false);
    std::filesystem::remove_all(dir_);
  }

  PxtwinStart Options() const {
    PxtwinStart s;
    s.programPath = std::string(PIXTRA_BIN_DIR) + "/pxtwin";
    s.libraryDir = PIXTRA_BIN_DIR;
    s.configDir = (dir_ / "config").string();
    s.runtimeDir = dir_.string();
    return s;
  }

  MainWindow& Start(PxtwinStart s) {
    std::string failure;
    app_ = Pxtwin::Start(s, &failure);
    EXPECT_TRUE(app_) << failure;
    QCoreApplication::processEvents();  // the posted About command
    return app_->Window();
  }
  MainWindow& Start() { return Start(Options()); }

  std::string Ini() const { return testsupport::ReadText(dir_ / "config" / "PXTWIN.INI"); }
  win::ProfileFile IniFile() const {
    return win::ProfileFile::Load(dir_ / "config" / "PXTWIN.INI");
  }

  // Writes the image and loads it through command 101 with the file dialog answered.
  void Load(const raster::RasterImage& image, const std::string& name) {
    raster::RasterState state;
    std::string path = (dir_ / name).string();
    ASSERT_TRUE(raster::SaveRasterFile(state, image, path)) << state.lastRasterMessage;
    win::PushAnswer({"OpenFile", win::IDOK, path});
    app_->Window().Command(shell::kCmdLoadRaster);
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const auto& m : win::ShownModals()) {
      if (m.what == "MessageBox") boxes.push_back(m.caption + ": " + m.text);
    }
    return boxes;
  }

  std::filesystem::path dir_;
  std::unique_ptr<Pxtwin> app_;
};

}  // namespace pixtra::pxtwin
