#pragma once
// The main window (TMainWindow) with its toolbar (TToolBar of TBitmapButton),
// status line (TStatusLine) and raster view, and the command table of the
// menu MENU_1 and the toolbar.

#include <QAbstractButton>
#include <QMainWindow>
#include <memory>
#include <vector>

#include "app/pxtwin.h"
#include "platform/win/dialog.h"
#include "platform/win/messages.h"
#include "platform/win/resources.h"
#include "raster_view.h"
#include "vectorise_dialogs.h"

namespace pixtra::pxtwin {

class BitmapButton : public QAbstractButton {
 public:
  // Control identifier = the command number (−1 for none).
  BitmapButton(QWidget* parent, int command, QPixmap bitmap);
  int Command() const { return command_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int command_;
  QPixmap bitmap_;
};

class Toolbar : public QWidget {
 public:
  // Reads the template (CT_LEISTE in host mode, else NORMAL_LEISTE) and makes
  // one button per item that has a bitmap; fixes the toolbar height.
  Toolbar(QWidget* parent, QObject* commandTarget, const win::ModuleResources& resources,
          bool hostMode, int& toolbarHeight);
  const std::vector<BitmapButton*>& Buttons() const { return buttons_; }
  BitmapButton* Button(int command) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<BitmapButton*> buttons_;
};

class StatusLine : public QWidget {
 public:
  explicit StatusLine(QWidget* parent);
  // Keeps the whole text; a text too long for the line is shortened only
  // where it is drawn, never in the record.
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
};

// A modal dialog with an initial choice that ends with the identifier of
// the first control clicked; its cancel ends it with 2.
class ChoiceDialog : public win::ResourceDialog {
 public:
  ChoiceDialog(const std::string& name, const win::DialogTemplate& dialog, QWidget* parent,
               int initialChoice, const win::BitmapLoader& bitmaps = {});
  void OnCommand(int id, int notifyCode) override;
};

class MainWindow : public QMainWindow {
 public:
  MainWindow(PxtwinState& state, const win::ModuleResources& resources);
  ~MainWindow() override;

  Toolbar& ToolBar() { return *toolbar_; }
  StatusLine& Status() { return *status_; }
  // Null until an image exists.
  RasterView* View() { return view_; }
  int16_t ZoomCode() const { return zoomCode_; }
  QWidget* Client() { return client_; }
  const QCursor& CrossCursor() const { return cross_; }

  // Runs one command as the menu or the toolbar would.
  void Command(int id);
  // Shows the window at the stored geometry, or at its creation attributes
  // (0,0 and 640 × 380) when it was stored maximised.
  void ShowAtStart();
  // The bitmap resource `id` drawn at `size`.
  QPixmap LoadBitmap(int id, QSize size) const;

  // Destroys the view and makes a new one in the band between toolbar and
  // status line, keeping the scroll position when asked.
  void RebuildView(bool keepScroll);
  void SetStatusText(const std::string& text);
  // Starts the converter on the vector work file and waits for it; a failure
  // (no start, an error status, no file) is shown naming the file and why.
  bool ConvertVectors(int format, const std::string& output);
  // The engine's front end of command 701 (its VECTORWAIT window).
  QtRunFrontEnd& RunFrontEnd() { return runFront_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Layout();
  void TakeGeometry();
  bool RasterDataCheck();
  bool VectorDataCheck();
  void NotYetAvailable();
  // The open or save dialog of raster files; a path too long is refused here.
  std::optional<std::string> RasterFileDialog(bool save);
  void LoadRaster();
  void SaveRaster();
  void RasterOperation(int op);
  void FilterChoice();
  void Vectorise();
  void DisplayOptions();
  void SaveVectors();
  // The edit commands; `op` of EditSelection is 202 copy, 204 cut out, 402 crop, 404 invert.
  void EditSelection(int op);
  void Paste();
  void PixelEditor();
  void RasterInfo();
  void VectorInfo();
  // A new image from an edit command: raster shown, view at 0,0, title and status.
  void ShowNewImage(const std::string& titleName, const std::string& statusName);
  void ExportFormats();
  // "Speichern der Vektordaten" with a filter (bars for zero bytes) and a
  // preset name; the chosen path (the last directory taken from it) or none.
  std::optional<std::string> VectorSaveDialog(const std::string& filter,
                                              const std::string& fileName);
  void Zoom();
  void About();
  void End();
  void ImageReplaced(const std::string& name);

  PxtwinState& state_;
  const win::ModuleResources& resources_;
  win::CommandTable commands_;
  QWidget* client_ = nullptr;
  Toolbar* toolbar_ = nullptr;
  StatusLine* status_ = nullptr;
  RasterView* view_ = nullptr;
  int16_t zoomCode_ = shell::kZoomFill;
  QCursor cross_, pen_;
  std::vector<QCursor> busy_;
  QtRunFrontEnd runFront_;
};

}  // namespace pixtra::pxtwin
