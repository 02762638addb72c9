#pragma once
// Saving vectors: the format choice with the output scale (VECSAVE) and the
// wait for a program's window to go (WAITDIALOGRC, TWaitTaskDialog).

#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/win/dialog.h"

namespace pixtra::pxtwin {

// The output scale fields 107 and 108 ("dpi  Skalierung X/Y") over the
// caller's resolutions in pixels per metre; 0 shows, and is taken, as 300 dpi.
class ScaleFields {
 public:
  ScaleFields(win::ResourceDialog& dialog, int32_t& xPpm, int32_t& yPpm);
  // The fields (at most 10 characters each) back into the resolutions.
  void Take();

 private:
  win::ResourceDialog& dialog_;
  int32_t& x_;
  int32_t& y_;
  bool keepX_ = false, keepY_ = false;
  std::string shownX_, shownY_;
};

// Ends with the format button's identifier (101..106) after taking the two
// dpi fields as pixels per metre, or with 2.
class VecSaveDialog : public win::ResourceDialog {
 public:
  VecSaveDialog(const win::DialogTemplate& dialog, QWidget* parent, int32_t& xPpm, int32_t& yPpm);
  void OnCommand(int id, int notifyCode) override;

 private:
  ScaleFields scale_;
};

// Waits while a top-level window titled `task` exists; its picture blinks.
// Result 1 when the window has gone, 0 when the user pressed "Abbruch".
class WaitTaskDialog : public win::ResourceDialog {
 public:
  WaitTaskDialog(const win::DialogTemplate& dialog, QWidget* parent, std::string message,
                 std::string task, const win::BitmapLoader& bitmaps);
  // Runs the wait; then, after an abort, types Ctrl-C into the task's window.
  int Run();
  void Tick();
  void OnCommand(int id, int notifyCode) override;

 private:
  std::string task_;
  int result_ = 0;
  int blink_ = 0;
  QTimer timer_;
};

}  // namespace pixtra::pxtwin
