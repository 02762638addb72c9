/*
 * Drives one running instance of the program through a fixed series of commands and saves a PNG of
 * the main window or of a dialog after each stage. Answers are queued before the command whose
 * dialog takes them, so the order of pushes and commands matters. Later pictures come from dialogs
 * built directly on the main window and shown without a modal loop. A picture that fails only
 * clears a common flag, which decides the exit status at the end.
 */
#include "screenshot.h"

#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <filesystem>
#include <iostream>

#include "app/pxtwin.h"
#include "app/pxtwin_commands.h"
#include "app/sample_drawings.h"
#include "format_dialog.h"
#include "main_window.h"
#include "vector_save_dialogs.h"
#include "vectorise_dialogs.h"
#include "wait_dialogs.h"

namespace pixtra::pxtwin {
namespace {

// Handles pending events first, so that a resize, show or paint still in the queue has reached the
// widget before it is grabbed. A failed write is reported and returned, not thrown.
bool Save(QWidget& widget, const std::filesystem::path& file) {
  QCoreApplication::processEvents();
  bool ok = widget.grab().save(QString::fromStdString(file.string()), "PNG");
  std::cerr << (ok ? "wrote " : "could not write ") << file.string() << "\n";
  return ok;
}

}  // namespace

int RenderScreenshots(const std::string& dir, const std::string& image) {
  namespace fs = std::filesystem;
  // With an error code these calls do not throw. A `dir` that could not be created shows up later
  // as pictures that cannot be written.
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The process id keeps runs going on at the same time out of each other's directory, which is
  // removed whole at the end.
  fs::path temp = fs::temp_directory_path() / ("pxtwin-screenshot-" + std::to_string(::getpid()));
  fs::create_directories(temp, ec);
  std::string path = image;
  if (path.empty()) {
    path = (temp / "drawing.pbm").string();
    if (!sample::WritePbm(sample::SampleDrawing(), path).ok) return 1;
  }
  win::SetAnswerScript(true);
  PxtwinStart start;
  start.configDir = (temp / "config").string();
  start.runtimeDir = temp.string();
  start.skipAbout = true;
  std::string failure;
  auto app = Pxtwin::Start(start, &failure);
  if (!app) {
    std::cerr << "pxtwin: " << failure << "\n";
    return 1;
  }
  MainWindow& w = app->Window();
  w.resize(1040, 720);
  QCoreApplication::processEvents();
  bool ok = true;

  win::PushAnswer({"OpenFile", win::IDOK, path});
  w.Command(shell::kCmdLoadRaster);
  // `&=` does not short-circuit: Save runs even when an earlier picture has failed, so one failure
  // does not suppress the rest.
  ok &= Save(w, fs::path(dir) / "pxtwin-fill.png");

  win::PushAnswer({"Dialog ZOOM", 106, ""});
  w.Command(shell::kCmdZoom);
  if (RasterView* view = w.View()) {
    shell::ScrollRange r = view->Range();
    // Multiplying before dividing keeps small ranges from vanishing: a range of 4 gives 4 * 2 / 5
    // = 1, where 4 / 5 * 2 would give 0.
    view->ScrollTo({r.x * 2 / 5, r.y * 2 / 5});
  }
  ok &= Save(w, fs::path(dir) / "pxtwin-zoom2.png");

  // RASTERWAIT halfway through the first pass of the thinning, then cancelled.
  bool taken = false;
  // Does nothing until a wait dialog exists and half the rows are done: with a height of 400 it
  // waits for row 200. `taken` then limits it to a single picture.
  app->FrontEnd().afterPump = [&] {
    raster::RasterOpState& run = app->State().raster.rasterOp;
    WaitDialog* d = app->FrontEnd().OpenWaitDialog();
    if (taken || !d || run.currentRow < run.height / 2) return;
    taken = true;
    // The cast makes the product 64 bits wide, so a large image cannot overflow it.
    run.processedPixels = run.currentRow * static_cast<uint64_t>(app->State().image.Width());
    run.lastDisplayMs -= 120;  // a rate as after a tick's worth of work
    d->Tick();
    ok &= Save(*d, fs::path(dir) / "pxtwin-rasterwait.png");
    app->State().raster.rasterCancelRequested = true;
  };
  w.Command(shell::kCmdSkeleton);
  // The callback refers to local variables and would otherwise stay in place for the commands that
  // follow.
  app->FrontEnd().afterPump = nullptr;
  // If the operation ended without reaching the halfway point there is no picture, and that counts
  // as a failure too.
  ok &= taken;

  for (const char* name : {"ABOUT", "ZOOM", "FILTERALGOS"}) {
    auto dialog = app->Resources().LoadDialog(name);
    if (!dialog) return 1;
    std::string file = std::string(name) == "ABOUT"  ? "pxtwin-about.png"
                       : std::string(name) == "ZOOM" ? "pxtwin-zoom-dialog.png"
                                                     : "pxtwin-filter-dialog.png";
    ChoiceDialog d(name, *dialog, &w, std::string(name) == "ZOOM" ? 106 : -1,
                   [&w](int id, QSize size) { return w.LoadBitmap(id, size); });
    d.show();
    ok &= Save(d, fs::path(dir) / file);
  }
  // A vectorised drawing with its overlay, red with node marks, then by type.
  win::PushAnswer({"OpenFile", win::IDOK, path});
  // Loads the file again, so that vectorising does not start from the image the cancelled thinning
  // worked on.
  w.Command(shell::kCmdLoadRaster);
  win::PushAnswer({"Dialog ZOOM", 104, ""});
  w.Command(shell::kCmdZoom);
  win::Answer vectorise{"Dialog CT_VEKTOR", win::IDCANCEL, ""};
  vectorise.steps = {{win::IDOK, std::nullopt}};
  win::PushAnswer(vectorise);
  w.Command(shell::kCmdVectorise);
  if (RasterView* view = w.View()) {
    shell::ScrollRange r = view->Range();
    view->ScrollTo({r.x / 3, r.y / 3});
  }
  ok &= Save(w, fs::path(dir) / "pxtwin-overlay-nodes.png");
  win::Answer colours{"Dialog ANZEIGEN", win::IDCANCEL, ""};
  // 121 selects colouring by type, and IDOK then stores the check boxes and closes the dialog.
  colours.steps = {{121, std::nullopt}, {win::IDOK, std::nullopt}};
  win::PushAnswer(colours);
  w.Command(shell::kCmdDisplayOptions);
  ok &= Save(w, fs::path(dir) / "pxtwin-overlay-colours.png");
  if (auto dialog = app->Resources().LoadDialog("ANZEIGEN")) {
    // Works on the program's own display settings, but showing it changes nothing: they are
    // written only when a command arrives.
    DisplayOptionsDialog d(*dialog, &w, app->State().display);
    d.show();
    ok &= Save(d, fs::path(dir) / "pxtwin-display-dialog.png");
  }

  // The export format list with our plug-ins, and the host transfer question.
  if (auto dialog = app->Resources().LoadDialog("PLUGIN")) {
    struct Quiet : vexport::UserMessages {
      void Show(const std::string&, const std::string&) override {}
    } quiet;
    // 11811 pixels per metre is 300 dpi: 300 / 0.0254 = 11811.02.
    int32_t x = 11811, y = 11811;
    FormatChoice choice;
    FormatDialog d(*dialog, &w, app->State().config.filterPath, 3, x, y, choice, quiet);
    d.SetItemText(4, " p  SVG  (*.svg)");
    d.show();
    ok &= Save(d, fs::path(dir) / "pxtwin-plugin-dialog.png");
  }
  if (auto dialog = app->Resources().LoadDialog("UEBERGEBEN")) {
    win::ResourceDialog d("UEBERGEBEN", *dialog, &w);
    d.show();
    ok &= Save(d, fs::path(dir) / "pxtwin-uebergeben.png");
  }

  // The vectorisation dialog in both layouts, and its options dialog.
  if (auto dialog = app->Resources().LoadDialog("CT_VEKTOR")) {
    VectorizeSettings settings;
    // The constructor already writes the options file, without waiting for OK.
    VectorizeDialog d(*dialog, &w, settings, app->State().config.optionsWorkFile, app->Resources(),
                      [&w](int id, QSize size) { return w.LoadBitmap(id, size); });
    d.show();
    ok &= Save(d, fs::path(dir) / "pxtwin-vektor-cad.png");
    // Switches to the DTP layout by calling the handler as a click on button 121 would.
    d.OnCommand(121, 0);
    ok &= Save(d, fs::path(dir) / "pxtwin-vektor-dtp.png");
  }
  if (auto dialog = app->Resources().LoadDialog("CT_OPTVEKTOR")) {
    VectorizeSettings settings;
    // The constructor reads the options file into `settings`, so the picture shows what the dialog
    // above last wrote there.
    VectorOptionsDialog d(*dialog, &w, settings, app->State().config.optionsWorkFile);
    d.show();
    ok &= Save(d, fs::path(dir) / "pxtwin-optvektor.png");
  }
  if (auto dialog = app->Resources().LoadDialog("VECSAVE")) {
    int32_t x = 0, y = 0;
    VecSaveDialog d(*dialog, &w, x, y);
    d.show();
    ok &= Save(d, fs::path(dir) / "pxtwin-vecsave.png");
  }
  if (auto dialog = app->Resources().LoadDialog("WAITDIALOGRC")) {
    // Run is not called, so the timer stays off and the dialog does not close itself for want of a
    // window with that title.
    WaitTaskDialog d(*dialog, &w, "Vektordaten werden nach /home/anna/zeichnung.dxf geschrieben",
                     "Vektorkonvertierung",
                     [&w](int id, QSize size) { return w.LoadBitmap(id, size); });
    d.show();
    ok &= Save(d, fs::path(dir) / "pxtwin-waitdialogrc.png");
  }
  // Comes before the removal because the configuration and runtime directories lie inside `temp`.
  app->Finish();
  fs::remove_all(temp, ec);
  return ok ? 0 : 1;
}

}  // namespace pixtra::pxtwin
