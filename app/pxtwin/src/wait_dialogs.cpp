/*
 * Shows the wait dialogs of long raster work and keeps them current while that work runs.
 * QtFrontEnd registers itself in the shared RasterState, and its open and close calls create and
 * destroy the dialogs. Progress travels back through the same state: each dialog's timer calls
 * Tick, which reads the state or run and resizes a bar. Timer ticks and clicks arrive only while
 * messages are processed, so the work has to keep calling PumpPendingMessages. The state, the
 * resources and the run are held by reference and must outlive their users.
 */
#include "wait_dialogs.h"

#include <QKeyEvent>

#include "platform/win/messages.h"
#include "raster/raster_wait.h"
#include "vectorise_dialogs.h"

namespace pixtra::pxtwin {

TimedWaitDialog::TimedWaitDialog(const std::string& name, const win::DialogTemplate& dialog,
                                 QWidget* parent, int periodMs, const win::BitmapLoader& bitmaps)
    : win::ResourceDialog(name, dialog, parent, bitmaps) {
  setModal(false);
  win::SetCurrentWaitWindow(this);
  timer_.setInterval(periodMs);
  // Tick is still pure virtual at this point. A timeout needs the event loop, so derived
  // constructors must not pump messages.
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start();
}

TimedWaitDialog::~TimedWaitDialog() {
  timer_.stop();
  // When a dialog is opened over an existing one, the new one registers before the old one is
  // destroyed; the check keeps the old one from clearing that entry.
  if (win::CurrentWaitWindow() == this) win::SetCurrentWaitWindow(nullptr);
}

WaitDialog::WaitDialog(const std::string& name, const win::DialogTemplate& dialog, QWidget* parent,
                       raster::RasterState& state, int periodMs)
    : TimedWaitDialog(name, dialog, parent, periodMs), state_(state) {}

void WaitDialog::OnCommand(int id, int notifyCode) {
  if (id == win::IDCANCEL && notifyCode == 0) state_.rasterCancelRequested = true;
}

InOutWaitDialog::InOutWaitDialog(const win::DialogTemplate& dialog, QWidget* parent,
                                 raster::RasterState& state)
    : WaitDialog("INOUTWAIT", dialog, parent, state, 500) {
  QWidget* frame = Item(101);
  // The full bar is 4 pixels shorter than the frame: a frame 104 wide gives 100. Without the frame
  // the length is 0.
  fullLength_ = frame ? frame->width() - 4 : 0;
  SetItemText(100, state.operationText);
}

void InOutWaitDialog::Tick() {
  if (QWidget* bar = Item(102)) {
    int width = raster::InOutWaitBarWidth(state_.progressFraction, fullLength_);
    bar->setGeometry(bar->x(), bar->y(), width, bar->height());
    bar->update();
  }
}

RasterWaitDialog::RasterWaitDialog(const win::DialogTemplate& dialog, QWidget* parent,
                                   raster::RasterState& state, raster::RasterOpState& run)
    : WaitDialog("RASTERWAIT", dialog, parent, state, 700), run_(run) {
  QWidget* frame = Item(102);
  fullLength_ = frame ? frame->height() - 4 : 0;
  for (int id : {101, 104, 105}) SetItemText(id, "");
  setFocusPolicy(Qt::StrongFocus);  // Esc reaches the dialog
}

void RasterWaitDialog::Tick() {
  raster::RasterWaitDisplay d =
      raster::RasterWaitTick(run_, raster::MonotonicMilliseconds(), fullLength_);
  SetItemText(101, d.name);
  SetItemText(104, d.passes);
  SetItemText(105, d.rate);
  if (QWidget* bar = Item(103)) {
    // This bar grows in height from a fixed top edge, where the INOUTWAIT bar grows in width.
    bar->setGeometry(bar->x(), bar->y(), bar->width(), d.barLength);
    bar->update();
  }
}

QtFrontEnd::QtFrontEnd(raster::RasterState& state, const win::ModuleResources& resources)
    : state_(state), resources_(resources) {
  state_.frontEnd = this;
}

QtFrontEnd::~QtFrontEnd() {
  if (state_.frontEnd == this) state_.frontEnd = nullptr;
}

void QtFrontEnd::PumpPendingMessages() {
  win::PumpPendingMessages();
  if (afterPump) afterPump();
}

void QtFrontEnd::OpenInOutWait() {
  auto dialog = resources_.LoadDialog("INOUTWAIT");
  if (!dialog) return;
  inOut_ = std::make_unique<InOutWaitDialog>(*dialog, mainWindow_, state_);
  inOut_->show();
}

void QtFrontEnd::CloseInOutWait() { inOut_.reset(); }

void QtFrontEnd::OpenPrepareWait() {
  auto dialog = resources_.LoadDialog("VORBEREITEN");
  if (!dialog) return;
  // Held as a plain QWidget, because vectorise_dialogs.h itself includes wait_dialogs.h; QWidget's
  // virtual destructor still destroys the whole dialog.
  prepareWait_ = std::make_unique<PrepareWaitDialog>(*dialog, mainWindow_, bitmaps);
  prepareWait_->show();
}

void QtFrontEnd::ClosePrepareWait() { prepareWait_.reset(); }

QWidget* QtFrontEnd::PrepareWaitWindow() const { return prepareWait_.get(); }

void QtFrontEnd::OpenRasterWait(raster::RasterOpState& run) {
  auto dialog = resources_.LoadDialog("RASTERWAIT");
  if (!dialog) return;
  rasterWait_ = std::make_unique<RasterWaitDialog>(*dialog, mainWindow_, state_, run);
  rasterWait_->show();
  rasterWait_->activateWindow();
  rasterWait_->setFocus();
}

void QtFrontEnd::CloseRasterWait() { rasterWait_.reset(); }

void QtFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  win::MessageBox(nullptr, text, caption, win::MB_OK | win::MB_TASKMODAL);
}

WaitDialog* QtFrontEnd::OpenWaitDialog() const {
  // RASTERWAIT wins if both are open. The result is null if neither is, even while VORBEREITEN
  // shows, as that is no WaitDialog.
  if (rasterWait_) return rasterWait_.get();
  return inOut_.get();
}

}  // namespace pixtra::pxtwin
