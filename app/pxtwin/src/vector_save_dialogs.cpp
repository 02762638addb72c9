/*
 * Lets the user pick a vector format and output scale, and waits for another program's window to
 * disappear. The scale fields work directly on the caller's resolutions, which change only when a
 * format button is pressed. The wait polls the window titles from a timer inside a modal loop, and
 * its outcome is held in a member that Run resets first.
 */
#include "vector_save_dialogs.h"

#include <algorithm>
#include <cstdlib>

#include "app/vector_save.h"
#include "platform/win/clipboard.h"
#include "platform/win/messages.h"
#include "platform/win/tasks.h"
#include "raster/resolution.h"

namespace pixtra::pxtwin {

ScaleFields::ScaleFields(win::ResourceDialog& dialog, int32_t& xPpm, int32_t& yPpm)
    : dialog_(dialog), x_(xPpm), y_(yPpm) {
  // Must be noted before the zeros are replaced: a resolution that came in as 0 is converted from
  // its field even if the text is untouched.
  keepX_ = x_ != 0;
  keepY_ = y_ != 0;
  if (x_ == 0) x_ = shell::kUnsetResolution;
  if (y_ == 0) y_ = shell::kUnsetResolution;
  // For example, 2835 pixels per metre shows as 72; converted back that gives 2834, which would
  // next show as 71.
  shownX_ = std::to_string(raster::PpmToDpi(x_));
  shownY_ = std::to_string(raster::PpmToDpi(y_));
  dialog_.SetItemText(107, shownX_);
  dialog_.SetItemText(108, shownY_);
}

void ScaleFields::Take() {
  auto dpi = [this](int field) {
    return static_cast<int32_t>(
        std::strtol(dialog_.ItemText(field).substr(0, 10).c_str(), nullptr, 10));
  };
  // Both conversions truncate, so a value taken back unchanged would lose
  // a dpi at every save: a field left as shown keeps the image's value.
  if (!(keepX_ && dialog_.ItemText(107) == shownX_)) x_ = raster::DpiToPpm(dpi(107));
  if (!(keepY_ && dialog_.ItemText(108) == shownY_)) y_ = raster::DpiToPpm(dpi(108));
}

VecSaveDialog::VecSaveDialog(const win::DialogTemplate& dialog, QWidget* parent, int32_t& xPpm,
                             int32_t& yPpm)
    : win::ResourceDialog("VECSAVE", dialog, parent), scale_(*this, xPpm, yPpm) {}

void VecSaveDialog::OnCommand(int id, int notifyCode) {
  if (notifyCode != 0) return;
  if (id >= 101 && id <= 106) {
    scale_.Take();
    done(id);
  } else if (id == win::IDCANCEL) {
    done(2);
  }
}

WaitTaskDialog::WaitTaskDialog(const win::DialogTemplate& dialog, QWidget* parent,
                               std::string message, std::string task,
                               const win::BitmapLoader& bitmaps)
    : win::ResourceDialog("WAITDIALOGRC", dialog, parent, bitmaps), task_(std::move(task)) {
  SetItemText(9991, message);
  SetItemText(9992, "Task \"" + task_ + "\" läuft noch");
  timer_.setInterval(250);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void WaitTaskDialog::Tick() {
  blink_ = blink_ == 0 ? 1 : 0;
  if (QWidget* picture = Item(300)) picture->setVisible(blink_ == 0);
  // Compares only the first 39 characters of a title, so a task name must be no longer than that
  // to match.
  for (const std::string& title : win::TopLevelWindowTitles()) {
    if (title.substr(0, 39) == task_) return;
  }
  result_ = 1;
  done(1);
}

void WaitTaskDialog::OnCommand(int id, int notifyCode) {
  if (id == win::IDCANCEL && notifyCode == 0) {
    result_ = 0;
    done(0);
  }
}

int WaitTaskDialog::Run() {
  // Starting from 0 means that closing the dialog in any way other than through Tick counts as an
  // abort.
  result_ = 0;
  blink_ = 0;
  timer_.start();
  exec();
  timer_.stop();
  if (result_ == 0) {
    // Ctrl-C through the clipboard into the task's window, as a user would paste it.
    if (unsigned window = win::FindTaskWindow(task_)) {
      // The clipboard has to hold the character before the paste is posted. Without a matching
      // window it is left alone.
      win::SetClipboardText(std::string(1, '\x03'));
      win::PostTaskMessage(window, win::WM_SYSCOMMAND, win::kSysCommandPaste,
                           static_cast<long>((win::kSysCommandPaste << 16) | 0x0100));
    }
  }
  return result_;
}

}  // namespace pixtra::pxtwin
