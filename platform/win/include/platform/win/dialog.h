#pragma once
// Dialogs made from dialog resources: controls with their identifiers, placed
// in dialog units, BWCC's controls made by the loaded control library. Clicks
// arrive as WM_COMMAND (identifier, notification code 0) at OnCommand.

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <map>
#include <string>

#include "platform/win/bwcc.h"
#include "platform/win/dialog_template.h"

namespace pixtra::win {

// The control library the program loaded at start; null until then (BWCC's
// controls are then left out of every dialog).
void SetControlLibrary(BwccCreateControlFn create);
BwccCreateControlFn ControlLibrary();

// Draws bitmap resource `id` at `size` (device-independent pixels); a null
// pixmap when there is no such bitmap.
using BitmapLoader = std::function<QPixmap(int id, QSize size)>;

// Dialog base units of the system font: horizontal (average character
// width) and vertical (character height) in pixels.
struct BaseUnits {
  int horizontal = 8;
  int vertical = 16;
};
BaseUnits DialogBaseUnits();
// x × horizontal / 4, y × vertical / 8, truncated.
QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int cx, int cy);

class ResourceDialog : public QDialog {
 public:
  // `name` is the resource name (scripted answers find the dialog by it).
  ResourceDialog(std::string name, const DialogTemplate& dialog, QWidget* parent,
                 const BitmapLoader& bitmaps = {});

  const std::string& ResourceName() const { return name_; }
  // The control with this identifier; null when there is none.
  QWidget* Item(int id) const;
  // A list box takes the text as the line to select (when it has that line).
  void SetItemText(int id, const std::string& text);
  std::string ItemText(int id) const;
  void SetChecked(int id, bool checked);
  bool IsChecked(int id) const;
  // Checks `id` and unchecks the other radio buttons first..last, which
  // then form a group of their own (a dialog's radios are not one group).
  void CheckRadioButton(int first, int last, int id);
  // Enables (or disables) and shows (or hides) the controls first..last.
  void EnableItems(int first, int last, bool enable);
  void ShowItems(int first, int last, bool show);

  // Runs the dialog modally and returns its result; with the answer script
  // on, returns the next answer for "Dialog NAME" without showing anything.
  int Execute();

  // WM_COMMAND from a control; the default ends the dialog on IDOK and IDCANCEL.
  virtual void OnCommand(int id, int notifyCode);

 protected:
  void reject() override;  // the dialog's cancel (Esc, the close box): IDCANCEL
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* MakeControl(const DialogItem& item, const BaseUnits& units, const BitmapLoader& bitmaps);

  std::string name_;
  std::map<int, QWidget*> items_;
  bool ended_ = false;
};

}  // namespace pixtra::win
