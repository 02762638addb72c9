/*
 * Builds the main window and carries out its commands on the shared PxtwinState. Menu entries and
 * toolbar buttons send command ids to the window, event() passes them to the command table, and
 * the table calls the handler registered in the constructor. Handlers that change pixels then
 * invalidate the view, while a new image, another zoom or a resize replaces the view object
 * altogether. The view exists from the first image until the window closes, and its presence is
 * what RasterDataCheck takes as proof of raster data.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <filesystem>

#include "app/engine_values.h"
#include "app/pxtwin_commands.h"
#include "app/vector_save.h"
#include "app/vectorise_start.h"
#include "artwork.h"
#include "edit_commands.h"
#include "export/host_link.h"
#include "export/pixtra_plugin.h"
#include "format_dialog.h"
#include "platform/win/clipboard.h"
#include "platform/win/file_dialog.h"
#include "platform/win/menu.h"
#include "platform/win/tasks.h"
#include "raster/raster_file.h"
#include "raster/raster_operation.h"
#include "raster/resolution.h"
#include "raster/vectoriser_bitmap.h"
#include "vector_save_dialogs.h"
#include "vectoriser/engine_state.h"
#include "vectoriser/vaf_writer.h"
#include "vectoriser/vectoriser_run.h"

namespace pixtra::pxtwin {
namespace {

// Layout places the status line with this height and RebuildView subtracts it from the view, so
// the two meet without overlapping.
constexpr int kStatusHeight = 17;

// The hourglass while a command works; the arrow again when it is done.
class BusyCursor {
 public:
  // Override cursors form a stack, so each one set needs exactly one restore. Tying the pair to a
  // scope keeps that true on early returns.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore a second time and take away a cursor set by someone else.
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

QString Qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// An unknown name gives an empty string, which the toolbar and LoadBitmap take to mean that there
// is no picture.
std::string Artwork(const win::ModuleResources& resources, const char* type,
                    const std::string& name) {
  const win::PictureResource* p = resources.Script().Picture(type, name);
  return p ? p->artwork : std::string();
}

}  // namespace

BitmapButton::BitmapButton(QWidget* parent, int command, QPixmap bitmap)
    : QAbstractButton(parent), command_(command), bitmap_(std::move(bitmap)) {
  // The button can be reached with the Tab key, but a mouse click does not move the keyboard focus
  // to it.
  setFocusPolicy(Qt::TabFocus);
  // The size is in device-independent pixels: a pixmap 64 pixels wide with ratio 2 makes a button
  // 32 wide.
  resize(bitmap_.deviceIndependentSize().toSize());
}

void BitmapButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Command -1 marks a picture without a function, so it shows neither the pressed look nor the
  // focus frame.
  if (isDown() && command_ != -1) {
    QImage inverted = bitmap_.toImage();
    inverted.invertPixels(QImage::InvertRgb);
    p.drawImage(0, 0, inverted);
  } else {
    p.drawPixmap(0, 0, bitmap_);
  }
  if (hasFocus() && command_ != -1) {
    QPen dots(Qt::black, 1, Qt::DotLine);
    p.setPen(dots);
    // drawRect covers one pixel more than the rectangle's width, so -3 leaves the same two-pixel
    // margin as the 2 on the other side: in a 32-pixel button the frame runs from 2 to 29.
    p.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

// toolbarHeight goes in as a fallback and comes back as the height taken from the dialog template.
// Without a template the bar stays empty and the caller's value stands.
Toolbar::Toolbar(QWidget* parent, QObject* commandTarget, const win::ModuleResources& resources,
                 bool hostMode, int& toolbarHeight)
    : QWidget(parent) {
  setObjectName("DlgBitLeiste");
  setGeometry(0, 0, 512, toolbarHeight);
  win::BaseUnits units = win::DialogBaseUnits();
  auto dialog = resources.LoadDialog(hostMode ? "CT_LEISTE" : "NORMAL_LEISTE");
  if (!dialog) return;
  // Vertical dialog units are eighths of the base unit: cy = 48 with a base of 16 gives 96 pixels.
  toolbarHeight = static_cast<int>(static_cast<unsigned>(dialog->cy) * units.vertical / 8);
  resize(width(), toolbarHeight);
  qreal ratio = qApp->devicePixelRatio();
  for (const win::DialogItem& item : dialog->items) {
    QRect box = win::DialogUnitsToPixels(units, item.x, item.y, item.cx, item.cy);
    // Pictures are named by the item id plus 1000, so item 5 uses bitmap "1005".
    std::string art = Artwork(resources, "BITMAP", std::to_string(item.id + 1000));
    QPixmap bitmap = art.empty() ? QPixmap() : DrawArtwork(art, box.size(), ratio);
    if (bitmap.isNull()) continue;  // a button without picture is left out
    int command = shell::ToolbarCommand(item.id);
    auto* button = new BitmapButton(this, command, bitmap);
    button->setObjectName(QString::number(item.id));
    button->move(box.topLeft());
    // The button hands over just an id, so the toolbar needs no knowledge of the handlers and
    // shares their path with the menu.
    connect(button, &QAbstractButton::clicked, this,
            [commandTarget, command] { win::PostCommand(commandTarget, command); });
    buttons_.push_back(button);
  }
}

// Returns the first button with that command, or null when the toolbar has none, for example
// because its picture was missing.
BitmapButton* Toolbar::Button(int command) const {
  for (BitmapButton* b : buttons_) {
    if (b->Command() == command) return b;
  }
  return nullptr;
}

void Toolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(192, 192, 192));
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
  setObjectName("status");
  setGeometry(0, 100, 100, 15);
}

void StatusLine::SetText(const std::string& text) {
  text_ = text;
  update();
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont font = QApplication::font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  QRect r = rect();
  p.fillRect(r, QColor(192, 192, 192));
  p.setPen(Qt::black);
  QFontMetrics fm(font);
  // Eight pixels stay free on each side. Cutting in the middle keeps both the start of the text
  // and its end readable, and the lower bound of 0 covers a very narrow window.
  QString shown = fm.elidedText(Qs(text_), Qt::ElideMiddle, std::max(0, r.width() - 16));
  p.drawText(QRect(8, 2, r.width() - 8, r.height() - 2), Qt::AlignLeft | Qt::AlignTop, shown);
  int right = r.width() - 1, bottom = r.height() - 1;
  p.drawLine(0, 0, right, 0);
  p.drawLine(0, bottom, right, bottom);
  p.drawLine(right, bottom, right, 1);
  // White at the top and left against black at the right and bottom makes the line look raised.
  // The white strokes stop one pixel short so that they do not cover the black ones.
  p.setPen(Qt::white);
  p.drawLine(0, 1, right - 1, 1);
  p.drawLine(0, 1, 0, bottom - 1);
}

// Marks the radio button whose id equals initialChoice; callers pass -1 to start with none marked.
ChoiceDialog::ChoiceDialog(const std::string& name, const win::DialogTemplate& dialog,
                           QWidget* parent, int initialChoice, const win::BitmapLoader& bitmaps)
    : win::ResourceDialog(name, dialog, parent, bitmaps) {
  for (const win::DialogItem& item : dialog.items) {
    if (item.className == "BorRadio" && item.id <= 1000 && item.id == initialChoice)
      SetChecked(item.id, true);
  }
}

void ChoiceDialog::OnCommand(int id, int notifyCode) {
  // The id of the clicked control becomes the dialog's result, so one click both chooses and
  // closes. Notifications with another code leave the dialog open.
  if (notifyCode == 0) done(id);
}

MainWindow::MainWindow(PxtwinState& state, const win::ModuleResources& resources)
    : state_(state), resources_(resources), runFront_(resources, this) {
  setWindowTitle(Qs(std::string(shell::kAppName)));
  setWindowIcon(ProgramIcon());
  resize(640, 380);
  cross_ = MakeCursor(Artwork(resources, "CURSOR", "Kreuz"));
  pen_ = MakeCursor(Artwork(resources, "CURSOR", "Stift"));
  for (const char* name : {"TIME1", "TIME2", "TIME3", "TIME4"})
    busy_.push_back(MakeCursor(Artwork(resources, "CURSOR", name)));

  client_ = new QWidget(this);
  client_->setObjectName("client");
  client_->setAutoFillBackground(true);
  QPalette grey = client_->palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  client_->setPalette(grey);
  client_->installEventFilter(this);
  setCentralWidget(client_);

  // Must be set before the toolbar is made, because the toolbar receives this field by reference
  // and overwrites it with its real height, which RebuildView later uses.
  state_.config.toolbarHeight = 96;
  toolbar_ =
      new Toolbar(client_, this, resources, state_.config.hostMode, state_.config.toolbarHeight);
  status_ = new StatusLine(client_);
  status_->SetText(shell::StartStatusText());
  if (const win::MenuResource* menu = resources.Script().Menu("MENU_1")) {
    win::BuildMenuBar(*menuBar(), *menu, [this](int id) { win::PostCommand(this, id); });
  }
  zoomCode_ = shell::kZoomFill;

  using namespace shell;
  commands_.On(kCmdLoadRaster, [this] { LoadRaster(); });
  commands_.On(kCmdSaveRaster, [this] { SaveRaster(); });
  commands_.On(kCmdSaveVectors, [this] { SaveVectors(); });
  commands_.On(kCmdVectorInfo, [this] { VectorInfo(); });
  commands_.On(kCmdAbout, [this] { About(); });
  commands_.On(kCmdEnd, [this] { End(); });
  // These four commands begin with the same rectangle selection, so they share one handler and
  // differ by the id bound here.
  for (int id : {kCmdCopy, kCmdCut, kCmdCrop, kCmdInvert})
    commands_.On(id, [this, id] { EditSelection(id); });
  commands_.On(kCmdPixelEditor, [this] { PixelEditor(); });
  commands_.On(kCmdRasterInfo, [this] { RasterInfo(); });
  commands_.On(kCmdPaste, [this] { Paste(); });
  commands_.On(kCmdExportFormats, [this] { ExportFormats(); });
  commands_.On(kCmdZoom, [this] { Zoom(); });
  for (int id : {kCmdDilate, kCmdErode, kCmdContour, kCmdSkeleton}) {
    // The operation number is worked out once at registration, and the lambda keeps its own copy.
    int op = RasterOpOfCommand(id);
    commands_.On(id, [this, op] { RasterOperation(op); });
  }
  commands_.On(kCmdFilter, [this] { FilterChoice(); });
  commands_.On(kCmdVectorise, [this] { Vectorise(); });
  commands_.On(kCmdDisplayOptions, [this] { DisplayOptions(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::ShowAtStart() {
  // The frame is known once the window is shown; sizes here are outer sizes.
  shell::WindowGeometry g = state_.config.geometry;
  // The wanted geometry was copied first because showing the window raises move and resize events,
  // and TakeGeometry then overwrites the stored values.
  show();
  QSize frameExtra = frameGeometry().size() - geometry().size();
  // A window that was maximised at the end reopens at the default place and size, since the stored
  // rectangle is the maximised one.
  if (g.zoomed) g = shell::WindowGeometry{0, 0, 640, 380, false, false};
  move(g.x, g.y);
  // The stored size includes the frame but resize() expects it without: a stored width of 640 and
  // a frame adding 8 give 632.
  resize(std::max(g.w - frameExtra.width(), 1), std::max(g.h - frameExtra.height(), 1));
}

// Serves as the bitmap loader of several dialogs. An unknown id gives a null pixmap.
QPixmap MainWindow::LoadBitmap(int id, QSize size) const {
  std::string art = Artwork(resources_, "BITMAP", std::to_string(id));
  return art.empty() ? QPixmap() : DrawArtwork(art, size, devicePixelRatioF());
}

bool MainWindow::event(QEvent* event) {
  // The type check is what makes the cast below valid. The event counts as handled once dispatched
  // and does not reach the base class.
  if (event->type() == win::CommandEvent::EventType()) {
    commands_.Dispatch(static_cast<win::CommandEvent*>(event)->id);
    return true;
  }
  return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // WM_SIZE of the client area: toolbar, status line and view follow it.
  if (watched == client_ && event->type() == QEvent::Resize) Layout();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Command(int id) { win::SendCommand(this, id); }

void MainWindow::TakeGeometry() {
  shell::WindowGeometry& g = state_.config.geometry;
  g.zoomed = isMaximized();
  g.iconic = isMinimized();
  // A minimised window keeps the rectangle it had before; just the two flags are updated.
  if (g.iconic) return;
  QRect f = frameGeometry();
  g.x = f.x();
  g.y = f.y();
  g.w = f.width();
  g.h = f.height();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  TakeGeometry();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // A move alone is kept too, so the window reopens where it was left.
  TakeGeometry();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimising or maximising is a state change, so the flags are refreshed here without relying on
  // a resize or move event.
  if (event->type() == QEvent::WindowStateChange) TakeGeometry();
}

void MainWindow::Layout() {
  if (!toolbar_ || !status_) return;  // still being made
  QRect c = client_->rect();
  toolbar_->setGeometry(toolbar_->x(), toolbar_->y(), c.width(), toolbar_->height());
  // QRect::bottom() is the last row inside, hence the + 1: a client height of 363 gives 362 + 1 -
  // 17 = 346 as the top of the status line.
  status_->setGeometry(c.left(), c.bottom() + 1 - kStatusHeight, c.width(), kStatusHeight);
  // A view is replaced here but not created: before the first image there is nothing to show, and
  // creating one would make RasterDataCheck pass.
  if (view_) RebuildView(true);
}

// Replaces the view by a new one fitted between toolbar and status line. Pointers to the old view
// are dead afterwards. With keepScroll the scroll position is carried over; a new image passes
// false and starts at the top left.
void MainWindow::RebuildView(bool keepScroll) {
  QRect c = client_->rect();
  QPoint scroll;
  if (view_) {
    if (keepScroll) scroll = view_->ScrollPosition();
    delete view_;
    view_ = nullptr;
  }
  // A client height of 363 with a 96-pixel toolbar leaves 250 for the view. A window too low for
  // both bars gives 0 instead of a negative height.
  int height = std::max(c.height() - state_.config.toolbarHeight - kStatusHeight, 0);
  view_ = new RasterView(client_, state_.image,
                         QRect(0, state_.config.toolbarHeight, c.width(), height), zoomCode_,
                         state_.display);
  // Mode 1 stands for a single drawing of the overlay, so it falls back to 0 once a view has been
  // built with it.
  if (keepScroll && state_.display.displayMode == 1) state_.display.displayMode = 0;
  view_->show();
  if (keepScroll) view_->ScrollTo(scroll);
}

void MainWindow::SetStatusText(const std::string& text) { status_->SetText(text); }

bool MainWindow::RasterDataCheck() {
  if (view_) return true;
  win::MessageBox(nullptr, "Keine Rasterdaten vorhanden", "Hinweis",
                  win::MB_OK | win::MB_TASKMODAL);
  return false;
}

// Passing this check is what lets SaveVectors and ExportFormats dereference vectorFile.
bool MainWindow::VectorDataCheck() {
  if (state_.image.vectorFile) return true;
  win::MessageBox(this, "Keine Vektordaten vorhanden", "Hinweis", win::MB_OK);
  return false;
}

void MainWindow::NotYetAvailable() {
  win::MessageBox(this, "Diese Funktion ist in dieser Version noch nicht verfügbar.", "Hinweis",
                  win::MB_OK);
}

void MainWindow::ImageReplaced(const std::string& name) {
  state_.display.rasterShown = true;
  RebuildView(false);
  setWindowTitle(Qs(shell::ImageTitle(name)));
  SetStatusText(shell::BitmapStatusText(name, state_.image.Width(), state_.image.Height()));
}

std::optional<std::string> MainWindow::RasterFileDialog(bool save) {
  win::OpenFileName ofn;
  ofn.owner = this;
  ofn.filter = win::FilterWithZeros(save ? shell::kSaveFilter : shell::kLoadFilter);
  ofn.filterIndex = 1;
  ofn.initialDir = state_.config.lastDir;
  ofn.title = save ? "Rasterdaten speichern als" : "Rasterdatenfile öffnen";
  ofn.flags = save ? win::OFN_OVERWRITEPROMPT : win::OFN_PATHMUSTEXIST | win::OFN_FILEMUSTEXIST;
  auto path = save ? win::GetSaveFileName(ofn) : win::GetOpenFileName(ofn);
  // A path that is too long is reported here and then looks like a cancelled dialog, so callers
  // have a single case to handle.
  if (path && !shell::PathFits(*path)) {
    win::MessageBox(this, shell::PathTooLongMessage(*path), "Fehler", win::MB_OK);
    return std::nullopt;
  }
  return path;
}

void MainWindow::LoadRaster() {
  auto path = RasterFileDialog(false);
  if (!path) return;
  bool loaded;
  {
    // The inner block takes the hourglass away before the result is handled.
    BusyCursor busy;
    loaded = raster::LoadRasterFile(state_.raster, state_.image, *path);
  }
  state_.config.lastDir = shell::DirectoryOf(*path);
  state_.config.currentFileName = *path;
  if (!loaded) return;
  ImageReplaced(*path);
}

void MainWindow::SaveRaster() {
  // Saving needs an image; without one the command says so as the others do.
  if (!state_.image.HasImage() && !RasterDataCheck()) return;
  auto path = RasterFileDialog(true);
  if (!path) return;
  state_.config.lastDir = shell::DirectoryOf(*path);
  BusyCursor busy;
  raster::SaveRasterFile(state_.raster, state_.image, *path);
}

void MainWindow::RasterOperation(int op) {
  if (!RasterDataCheck()) return;
  raster::RunRasterOperationWithWait(op, state_.image, state_.raster);
  // Redrawn whatever the operation returned, as the result is not looked at here.
  if (view_) view_->InvalidateAll();
}

void MainWindow::FilterChoice() {
  if (!RasterDataCheck()) return;
  auto dialog = resources_.LoadDialog("FILTERALGOS");
  if (!dialog) return;
  ChoiceDialog choice("FILTERALGOS", *dialog, this, -1);
  int result = choice.Execute();
  // Buttons 100 to 103 stand for operations 1 to 4, so 102 runs operation 3. Any other result
  // leaves the image alone.
  if (result < 100 || result > 103) return;
  RasterOperation(result - 99);
}

namespace {

// The start sequence's steps on the program's image and work files.
class WindowSteps : public shell::VectoriseSteps {
 public:
  // Owns nothing: it borrows the state, the current view and the front end for the single start
  // sequence run by Vectorise.
  WindowSteps(PxtwinState& state, RasterView* view, vectoriser::RunFrontEnd& front)
      : state_(state), view_(view), front_(front) {}
  bool RasterOperation(int op) override {
    bool ok = raster::RunRasterOperationWithWait(op, state_.image, state_.raster);
    if (view_) view_->InvalidateAll();
    return ok;
  }
  bool WriteVectoriserBitmap() override {
    return raster::WriteVectoriserBitmap(state_.raster, state_.image, state_.config.bitmapWorkFile);
  }
  bool RunVectoriser(shell::VectoriseCounts& counts) override {
    // The first path is the file WriteVectoriserBitmap writes, so that step has to come before
    // this one.
    vectoriser::VectoriserPaths paths{state_.config.bitmapWorkFile, state_.config.vectorWorkFile,
                                      state_.config.optionsWorkFile, state_.config.logWorkFile};
    // A new engine for each run keeps counters and other state of an earlier run out of this one.
    vectoriser::EngineState engine;
    vectoriser::RunOutcome o =
        vectoriser::RunVectoriser(engine, paths, front_, shell::EngineValues(state_.vectorize, {}));
    const auto& c = engine.vaf.counters();
    // The counts are filled in before success is judged, so the caller gets them after a failed or
    // cancelled run as well.
    counts = {c.lineCount, c.arcCount, c.bezierCount};
    return !o.fatal && !o.vafWriteFailed && !o.cancelled;
  }

 private:
  PxtwinState& state_;
  RasterView* view_;
  vectoriser::RunFrontEnd& front_;
};

}  // namespace

void MainWindow::Vectorise() {
  VectorizeSettings& s = state_.vectorize;
  // The dialog works directly on the settings, so the three values are kept here to be put back
  // when it ends with 2.
  const int16_t preset = s.preset, preTreatment = s.preTreatment, primitives = s.primitives;
  if (!RasterDataCheck()) return;
  auto dialog = resources_.LoadDialog("CT_VEKTOR");
  if (!dialog) return;
  int result;
  {
    VectorizeDialog choice(*dialog, this, s, state_.config.optionsWorkFile, resources_,
                           [this](int id, QSize size) { return LoadBitmap(id, size); });
    result = choice.Execute();
  }
  if (result == 2) {
    s.preset = preset;
    s.preTreatment = preTreatment;
    s.primitives = primitives;
    return;
  }
  // Results other than 1 and 2 start nothing, but changes made to the settings remain.
  if (result != 1) return;
  WindowSteps steps(state_, view_, runFront_);
  shell::VectoriseOutcome outcome = shell::RunStartSequence(s, steps);
  if (!outcome.bitmapWritten) return;
  state_.image.vectorFile = state_.config.vectorWorkFile;
  if (view_) view_->InvalidateAll();
  SetStatusText(shell::FormatVectorisedStatus(state_.config.currentFileName, state_.image.Width(),
                                              state_.image.Height(), outcome.counts));
  // The new vectors are drawn once even when the overlay is drawn on request only.
  if (state_.display.displayMode == 0) state_.display.displayMode = 1;
  if (view_) view_->SetDisplay(state_.display);
  // Mode 0 was raised to 1 for this one call and returns to 0 here; a mode other than 0 or 1
  // passes through both lines unchanged.
  if (state_.display.displayMode == 1) state_.display.displayMode = 0;
}

void MainWindow::SaveVectors() {
  if (!VectorDataCheck()) return;
  raster::ImageInfo& info = *state_.image.info;
  auto dialog = resources_.LoadDialog("VECSAVE");
  if (!dialog) return;
  int result;
  {
    VecSaveDialog choice(*dialog, this, info.biXPelsPerMeter, info.biYPelsPerMeter);
    result = choice.Execute();
  }
  if (result < 101 || result > 106) return;
  // Buttons 101 to 106 map to table entries 0 to 5, so 103 picks entry 2. ConvertVectors gets the
  // same index.
  const shell::VectorFormat& format = shell::kVectorFormats[static_cast<size_t>(result - 101)];
  const std::string& vaf = *state_.image.vectorFile;
  // The resolution goes into the vector file itself, so it has to be written before the converter
  // reads that file.
  vectoriser::VafWriter::SetResolution(vaf, info.biXPelsPerMeter, info.biYPelsPerMeter);

  auto path = VectorSaveDialog(format.filter, format.defaultName);
  if (!path) return;
  ConvertVectors(result - 101, *path);
}

// Shared by SaveVectors and ExportFormats. The last directory changes only when a usable path is
// returned; cancelling or a path that is too long leaves it as it was.
std::optional<std::string> MainWindow::VectorSaveDialog(const std::string& filter,
                                                        const std::string& fileName) {
  win::OpenFileName ofn;
  ofn.owner = this;
  ofn.filter = win::FilterWithZeros(filter);
  ofn.filterIndex = 1;
  ofn.initialDir = state_.config.lastDir;
  ofn.fileName = fileName;
  ofn.title = "Speichern der Vektordaten";
  ofn.flags = win::OFN_OVERWRITEPROMPT;
  auto path = win::GetSaveFileName(ofn);
  if (!path) return std::nullopt;
  if (!shell::PathFits(*path)) {
    win::MessageBox(this, shell::PathTooLongMessage(*path), "Fehler", win::MB_OK);
    return std::nullopt;
  }
  state_.config.lastDir = shell::DirectoryOf(*path);
  return path;
}

// Runs the converter as a separate program, waits for it in a dialog and judges success by its
// exit status and by the output file. Failures found by these checks are shown to the user here,
// so callers can ignore the return value.
bool MainWindow::ConvertVectors(int format, const std::string& output) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path converter = fs::path(state_.config.installDir) / "convert";
  // Taken before the converter starts, so that an older file of the same name is not mistaken for
  // its output. An error here is read as no such file yet.
  const auto before = fs::last_write_time(output, ec);
  const bool existed = !ec;
  win::TaskStart task = win::WinExec(
      converter,
      shell::ConverterArguments(format, *state_.image.vectorFile, output, state_.config.installDir),
      win::SW_SHOWMINIMIZED, state_.config.workDir);
  auto fail = [&](const std::string& why) {
    win::MessageBox(this,
                    "Vektordaten konnten nicht nach " + output + " geschrieben werden: " + why,
                    "Fehler", win::MB_OK | win::MB_ICONEXCLAMATION);
    return false;
  };
  if (!task.handle)
    return fail("der Konverter " + converter.string() + " kann nicht gestartet werden (" +
                task.error + ")");
  auto dialog = resources_.LoadDialog("WAITDIALOGRC");
  if (!dialog) return false;
  WaitTaskDialog wait(*dialog, this, shell::ConversionMessage(output), shell::kConverterTask,
                      [this](int id, QSize size) { return LoadBitmap(id, size); });
  if (wait.Run() != 1) return false;  // aborted: the converter leaves no partial file
  // The status may be unknown; then the check of the output file below decides alone.
  std::optional<int> status = win::TaskExitCode(task.handle);
  if (status && *status != 0)
    return fail("der Konverter endete mit Status " + std::to_string(*status));
  const auto after = fs::last_write_time(output, ec);
  // A new file just has to exist, while one that was there before must also have a different write
  // time.
  if (ec || (existed && after == before)) return fail("der Konverter hat keine Datei geschrieben");
  return true;
}

void MainWindow::EditSelection(int op) {
  if (!RasterDataCheck()) return;
  std::optional<shell::ImageRect> selected = view_->SelectRectangle(cross_, cross_);
  if (!selected) return;
  const shell::ImageRect r = *selected;
  // Inverting comes before the size check because InvertRect simply does nothing for an empty
  // rectangle, whereas CopyOut needs a positive width and height.
  if (op == shell::kCmdInvert) {
    InvertRect(state_.image, r);
    view_->InvalidateAll();
    return;
  }
  if (r.x2 < r.x1 || r.y2 < r.y1) {
    win::MessageBox(this, "Bitmapfehler bei Clipboard-Operation", "Fehler", win::MB_OK);
    return;
  }
  // The copy has to be made before the image changes: cutting whitens these pixels, and cropping
  // rebuilds the image from this very picture.
  win::MonoBitmap picture = CopyOut(state_.image, r);
  win::SetClipboardBitmap(picture.View());
  if (op == shell::kCmdCut) {
    FillWhite(state_.image, r);
    view_->InvalidateAll();
  } else if (op == shell::kCmdCrop) {
    // The cropped image keeps the resolution of the one it was taken from.
    const raster::ImageInfo info = *state_.image.info;
    ReplaceImage(state_.image, picture.View(), info.biXPelsPerMeter, info.biYPelsPerMeter);
    ShowNewImage("(cut)", "cut");
  }
}

// Like ImageReplaced, but title and status line can carry different names, for pictures that did
// not come from a file.
void MainWindow::ShowNewImage(const std::string& titleName, const std::string& statusName) {
  state_.display.rasterShown = true;
  RebuildView(false);
  setWindowTitle(Qs(shell::ImageTitle(titleName)));
  SetStatusText(shell::BitmapStatusText(statusName, state_.image.Width(), state_.image.Height()));
}

void MainWindow::Paste() {
  std::optional<win::MonoBitmap> picture;
  if (!win::ClipboardHasBitmap()) {
    win::MessageBox(this, "Kein Bitmap-Type im Clipboard verfuegbar", "Clipboardfehler",
                    win::MB_OK);
    return;
  }
  picture = win::GetClipboardBitmap();
  if (!picture || picture->width <= 0 || picture->height <= 0) {
    win::MessageBox(this, "Kann Bitmap nicht aus Clipboard kopieren", "Fehler", win::MB_OK);
    return;
  }
  // Without the question dialog the picture is combined into the present image, which is less
  // drastic than replacing it.
  int choice = 2;
  if (auto dialog = resources_.LoadDialog("ERSETZEN")) {
    ChoiceDialog ask("ERSETZEN", *dialog, this, -1);
    choice = ask.Execute();
  }
  if (choice == 1) {
    // The clipboard picture brings no resolution along here, so 300 dpi is assumed in both
    // directions.
    const int32_t ppm = raster::DpiToPpm(300);
    ReplaceImage(state_.image, picture->View(), ppm, ppm);
    ShowNewImage("(insert)", "(insert)");
    return;
  }
  // Checked only now because replacing works without an image, while combining needs one to draw
  // into.
  if (!RasterDataCheck()) return;
  // The user places a frame of the picture's size and gets back its top-left corner; giving up
  // returns nothing and leaves the image unchanged.
  std::optional<shell::ImagePoint> at =
      view_->PlaceRectangle(cross_, picture->width, picture->height);
  if (!at) return;
  CombineAnd(state_.image, picture->View(), at->x, at->y, picture->width, picture->height);
  view_->InvalidateAll();
}

void MainWindow::PixelEditor() {
  if (!RasterDataCheck()) return;
  std::unique_ptr<win::ResourceDialog> help;
  if (auto dialog = resources_.LoadDialog("PIXELEDIT")) {
    help = std::make_unique<win::ResourceDialog>("PIXELEDIT", *dialog, this);
    // The help window must not be modal, or it would block the editing it explains. It goes away
    // when EditPixels returns and the pointer leaves scope; if its template is missing, editing
    // works without it.
    help->setModal(false);
    help->show();
  }
  view_->EditPixels(pen_);
}

void MainWindow::RasterInfo() {
  if (!RasterDataCheck()) return;
  auto dialog = resources_.LoadDialog("BITINFO");
  if (!dialog) return;
  win::ResourceDialog info("BITINFO", *dialog, this);
  const raster::RasterImage& image = state_.image;
  std::error_code ec;
  auto size = std::filesystem::file_size(state_.config.currentFileName, ec);
  info.SetItemText(106, state_.config.currentFileName);
  info.SetItemText(100, std::to_string(image.Width()));
  info.SetItemText(101, std::to_string(image.Height()));
  info.SetItemText(102, std::to_string(raster::PpmToDpi(image.info->biXPelsPerMeter)));
  info.SetItemText(103, std::to_string(raster::PpmToDpi(image.info->biYPelsPerMeter)));
  // A current name that is not a file on disk, such as the one given to the host's picture, shows
  // size 0.
  info.SetItemText(104, std::to_string(ec ? 0 : size));
  info.SetItemText(105, std::to_string(static_cast<long>(image.Width() / 4) * image.Height() + 72));
  info.Execute();
}

void MainWindow::VectorInfo() {
  auto dialog = resources_.LoadDialog("VECINFO");
  if (!dialog) return;
  win::ResourceDialog info("VECINFO", *dialog, this);
  // There is no data check here: the dialog opens without vectors too and shows a slash in each
  // field.
  if (!state_.image.vectorFile) {
    for (int id = 100; id <= 103; ++id) info.SetItemText(id, "/");
  } else if (auto counts = ReadVectorCounts(*state_.image.vectorFile)) {
    info.SetItemText(100, std::to_string(counts->lines));
    info.SetItemText(101, std::to_string(counts->beziers));
    info.SetItemText(102, std::to_string(counts->arcs));
    info.SetItemText(103, std::to_string(counts->fileSize));
  }
  info.Execute();
}

void MainWindow::DisplayOptions() {
  auto dialog = resources_.LoadDialog("ANZEIGEN");
  if (!dialog) return;
  int result;
  {
    DisplayOptionsDialog options(*dialog, this, state_.display);
    result = options.Execute();
  }
  // The raster check comes last, so the dialog can be used before an image is loaded and the view
  // is touched just when there is one.
  if (result != 1 || !RasterDataCheck()) return;
  view_->InvalidateAll();
  RebuildView(true);
}

void MainWindow::Zoom() {
  if (!RasterDataCheck()) return;
  auto dialog = resources_.LoadDialog("ZOOM");
  if (!dialog) return;
  // The buttons' ids are the zoom codes plus a fixed offset. It is added to mark the present zoom
  // and subtracted again from the answer.
  ChoiceDialog choice("ZOOM", *dialog, this, zoomCode_ + shell::kZoomDialogOffset);
  zoomCode_ = static_cast<int16_t>(choice.Execute() - shell::kZoomDialogOffset);
  RebuildView(true);
}

void MainWindow::About() {
  if (!state_.config.skipAbout) {
    if (auto dialog = resources_.LoadDialog("ABOUT")) {
      win::ResourceDialog about("ABOUT", *dialog, this,
                                [this](int id, QSize size) { return LoadBitmap(id, size); });
      about.Execute();
    }
  }
  // Skipping holds for one call; the next About command shows the dialog again.
  state_.config.skipAbout = false;
  if (state_.config.hostBitmapPending) {
    // Cleared before loading, so a failed load is not tried again at the next About command.
    state_.config.hostBitmapPending = false;
    // The host's bitmap arrives as a file on this system.
    BusyCursor busy;
    if (raster::LoadRasterFile(state_.raster, state_.image, state_.config.hostBitmapFile)) {
      state_.config.currentFileName = "Cutora-Bitmap";
      ImageReplaced("Cutora-Bitmap");
    }
  }
}

namespace {

// The transfer question: "Ja" (1) with the raster, "Nein" (7) without, or 2.
class TransferDialog : public win::ResourceDialog {
 public:
  using ResourceDialog::ResourceDialog;
  void OnCommand(int id, int notifyCode) override {
    // "Nein" is ended here with its own id, and other controls keep the base class's behaviour.
    if (notifyCode == 0 && id == win::IDNO)
      done(id);
    else
      ResourceDialog::OnCommand(id, notifyCode);
  }
};

// The export and host link's boxes as the program's message boxes.
class MessageBoxes : public vexport::UserMessages {
 public:
  explicit MessageBoxes(QWidget* owner) : owner_(owner) {}
  void Show(const std::string& text, const std::string& caption) override {
    win::MessageBox(owner_, text, caption, win::MB_OK);
  }

 private:
  QWidget* owner_;
};

}  // namespace

void MainWindow::ExportFormats() {
  if (!VectorDataCheck()) return;
  // The dialog changes these copies, so a scale chosen for the export goes into the vector file
  // but not into the image's own resolution.
  int32_t x = state_.image.info->biXPelsPerMeter, y = state_.image.info->biYPelsPerMeter;
  auto dialog = resources_.LoadDialog("PLUGIN");
  if (!dialog) return;
  MessageBoxes boxes(this);
  FormatChoice choice;
  int result;
  {
    FormatDialog formats(*dialog, this, state_.config.filterPath, PIXTRA_PLUGIN_KIND_VECTOR_EXPORT,
                         x, y, choice, boxes);
    result = formats.Execute();
  }
  if (result != 1) return;
  std::string listName, pattern;
  if (choice.plugin) {
    listName = choice.plugin->name + "(" + choice.plugin->extension + ")";
    pattern = choice.plugin->extension;
  } else {
    const shell::VectorFormat& format = shell::kVectorFormats[static_cast<size_t>(choice.builtIn)];
    listName = format.listText;
    pattern = format.defaultName;
  }
  // Must come before either export path, since both read the vector file afterwards.
  vectoriser::VafWriter::SetResolution(*state_.image.vectorFile, x, y);

  // A pattern list such as "*.abc,*.xyz" offers "*.abc" as the file name; without a comma the
  // whole pattern is used.
  auto path =
      VectorSaveDialog(listName + "|" + pattern + "|", pattern.substr(0, pattern.find(',')));
  if (!path) return;
  if (choice.plugin) {
    BusyCursor busy;
    vexport::ExportWithPlugin(*choice.plugin, state_.heap, state_.pathBlocks,
                              state_.config.vectorWorkFile, *path, boxes);
  } else {
    ConvertVectors(choice.builtIn, *path);
  }
}

void MainWindow::End() {
  if (!state_.config.hostMode) {
    close();
    return;
  }
  // In host mode the result goes to the host first; the program ends only when it took it.
  if (!RasterDataCheck()) return;
  auto dialog = resources_.LoadDialog("UEBERGEBEN");
  if (!dialog) return;
  int answer = TransferDialog("UEBERGEBEN", *dialog, this).Execute();
  // Cancelling keeps the program open with nothing handed over.
  if (answer == win::IDCANCEL) return;
  MessageBoxes boxes(this);
  // "Ja" sends the raster together with the vectors, "Nein" the vectors alone.
  vexport::TransferInput input{state_.image, answer == win::IDOK, state_.config.vectorWorkFile,
                               state_.config.currentFileName};
  if (vexport::TransferToHost(state_.heap, state_.pathBlocks, input, boxes)) close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The view was built on state_.image, so it goes before the image is cleared. The null pointer
  // also keeps a late resize from rebuilding it.
  delete view_;
  view_ = nullptr;
  raster::ClearImage(state_.image);
  event->accept();
}

}  // namespace pixtra::pxtwin
