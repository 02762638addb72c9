#pragma once
// The wait dialogs of long raster work (INOUTWAIT around loading and saving,
// RASTERWAIT around raster operations) and the raster code's front end that
// opens them, pumps the messages and shows the raster code's messages.

#include <QTimer>
#include <functional>
#include <memory>

#include "platform/win/dialog.h"
#include "platform/win/resources.h"
#include "raster/raster_state.h"

namespace pixtra::pxtwin {

// A modeless wait dialog: current wait window while it lives, with a timer.
class TimedWaitDialog : public win::ResourceDialog {
 public:
  TimedWaitDialog(const std::string& name, const win::DialogTemplate& dialog, QWidget* parent,
                  int periodMs, const win::BitmapLoader& bitmaps = {});
  ~TimedWaitDialog() override;
  // One timer tick, also for tests that do not wait for the timer.
  virtual void Tick() = 0;

 private:
  QTimer timer_;
};

// A raster wait dialog: Abbrechen (button 2) and Esc set
// rasterCancelRequested, the dialog stays open.
class WaitDialog : public TimedWaitDialog {
 public:
  WaitDialog(const std::string& name, const win::DialogTemplate& dialog, QWidget* parent,
             raster::RasterState& state, int periodMs);
  void OnCommand(int id, int notifyCode) override;

 protected:
  raster::RasterState& state_;
};

class InOutWaitDialog : public WaitDialog {
 public:
  InOutWaitDialog(const win::DialogTemplate& dialog, QWidget* parent, raster::RasterState& state);
  void Tick() override;

 private:
  int fullLength_;
};

class RasterWaitDialog : public WaitDialog {
 public:
  RasterWaitDialog(const win::DialogTemplate& dialog, QWidget* parent, raster::RasterState& state,
                   raster::RasterOpState& run);
  void Tick() override;

 private:
  raster::RasterOpState& run_;
  int fullLength_;
};

class QtFrontEnd : public raster::RasterFrontEnd {
 public:
  QtFrontEnd(raster::RasterState& state, const win::ModuleResources& resources);
  ~QtFrontEnd() override;
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }

  void PumpPendingMessages() override;
  void OpenInOutWait() override;
  void CloseInOutWait() override;
  void OpenPrepareWait() override;
  void ClosePrepareWait() override;
  void OpenRasterWait(raster::RasterOpState& run) override;
  void CloseRasterWait() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;

  WaitDialog* OpenWaitDialog() const;
  QWidget* PrepareWaitWindow() const;
  // Draws the pictures of the wait dialogs.
  win::BitmapLoader bitmaps;
  // Called after every pump (the screenshot command takes its picture of
  // the wait dialog from there).
  std::function<void()> afterPump;

 private:
  raster::RasterState& state_;
  const win::ModuleResources& resources_;
  QWidget* mainWindow_ = nullptr;
  std::unique_ptr<InOutWaitDialog> inOut_;
  std::unique_ptr<RasterWaitDialog> rasterWait_;
  std::unique_ptr<QWidget> prepareWait_;
};

}  // namespace pixtra::pxtwin
