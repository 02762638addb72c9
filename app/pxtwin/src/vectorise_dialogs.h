#pragma once
// The vectorisation dialogs (TVectorizeDialog with its individual options
// dialog), the two wait dialogs of a vectorisation (VORBEREITEN while the
// input bitmap is written, VECTORWAIT while the engine runs) and the
// engine's front end that opens VECTORWAIT.

#include <functional>
#include <memory>
#include <string>

#include "app/display_settings.h"
#include "app/vectorize_settings.h"
#include "platform/win/dialog.h"
#include "platform/win/resources.h"
#include "vectoriser/run_front_end.h"
#include "wait_dialogs.h"

namespace pixtra::pxtwin {

// "CT_VEKTOR": every click changes the settings and rewrites the options file.
class VectorizeDialog : public win::ResourceDialog {
 public:
  VectorizeDialog(const win::DialogTemplate& dialog, QWidget* parent, VectorizeSettings& settings,
                  std::string optionsPath, const win::ModuleResources& resources,
                  const win::BitmapLoader& bitmaps);
  void OnCommand(int id, int notifyCode) override;

 private:
  void CadLayout();
  void DtpLayout();
  void PutDtpValues();
  void Write();

  VectorizeSettings& s_;
  std::string optionsPath_;
  const win::ModuleResources& resources_;
};

// "CT_OPTVEKTOR": the values of preset 6, read from the options file.
class VectorOptionsDialog : public win::ResourceDialog {
 public:
  VectorOptionsDialog(const win::DialogTemplate& dialog, QWidget* parent,
                      VectorizeSettings& settings, std::string optionsPath);
  void OnCommand(int id, int notifyCode) override;

 private:
  VectorizeSettings& s_;
  std::string optionsPath_;
};

// "ANZEIGEN": what the overlay draws. The colour mode changes at the click,
// the rest at OK or "Zeigen".
class DisplayOptionsDialog : public win::ResourceDialog {
 public:
  DisplayOptionsDialog(const win::DialogTemplate& dialog, QWidget* parent,
                       DisplaySettings& settings);
  void OnCommand(int id, int notifyCode) override;

 private:
  DisplaySettings& d_;
};

// Writes the options file; a failure is shown as "Write - Error".
void WriteOptionsWithMessage(const VectorizeSettings& settings, const std::string& path,
                             QWidget* owner);

// VORBEREITEN: no cancel button; its picture blinks once a second.
class PrepareWaitDialog : public TimedWaitDialog {
 public:
  PrepareWaitDialog(const win::DialogTemplate& dialog, QWidget* parent,
                    const win::BitmapLoader& bitmaps);
  void Tick() override;
  void OnCommand(int, int) override {}
};

// VECTORWAIT: shows the run's six figures; Abbrechen asks the run to stop.
class VectorWaitDialog : public TimedWaitDialog {
 public:
  VectorWaitDialog(const win::DialogTemplate& dialog, QWidget* parent,
                   vectoriser::ProgressBoard& board, const std::string& fifthLabel);
  void Tick() override;
  void OnCommand(int id, int notifyCode) override;

 private:
  vectoriser::ProgressBoard& board_;
};

// The engine's front end in the desktop program.
class QtRunFrontEnd : public vectoriser::RunFrontEnd {
 public:
  QtRunFrontEnd(const win::ModuleResources& resources, QWidget* mainWindow)
      : resources_(resources), mainWindow_(mainWindow) {}
  ~QtRunFrontEnd() override;
  void PumpPendingMessages() override;
  void OpenProgressWindow(vectoriser::ProgressBoard& board, const std::string& fifthLabel) override;
  void CloseProgressWindow() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  VectorWaitDialog* Window() const { return window_.get(); }
  // Called after every pump (tests press Abbrechen from here).
  std::function<void()> afterPump;

 private:
  const win::ModuleResources& resources_;
  QWidget* mainWindow_;
  std::unique_ptr<VectorWaitDialog> window_;
};

}  // namespace pixtra::pxtwin
