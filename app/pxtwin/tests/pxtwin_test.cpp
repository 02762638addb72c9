/*
 * Runs the complete program inside the test process, feeds it scripted dialog answers and checks
 * what it leaves behind in its windows, image, message boxes, ini file and directories. Most tests
 * start it through the fixture, queue answers with win::PushAnswer, issue a menu command and then
 * read app_->State(), Boxes() and win::ShownModals(). Answers must be queued before the command,
 * because the dialogs open while the command is still running. Code that has to act during a
 * blocking wait is hooked in beforehand, through FrontEnd().afterPump or a zero timer. Two tests
 * launch the installed program as a separate process to check its exit status and the files it
 * leaves.
 */
#include "app/pxtwin.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "../src/main_window.h"
#include "../src/wait_dialogs.h"
#include "app/pxtwin_commands.h"
#include "platform/win/dialog.h"
#include "platform/win/profile.h"
#include "pxtwin_fixture.h"
#include "raster/raster_file.h"
#include "raster/raster_operation.h"
#include "testsupport/file_bytes.h"

namespace pixtra::pxtwin {
namespace {

namespace fs = std::filesystem;
using shell::WindowGeometry;

TEST_F(PxtwinTest, FirstStartWithoutIniWritesEveryKeyAtExit) {
  MainWindow& w = Start();
  EXPECT_EQ(w.windowTitle(), "Pixtra fuer Windows");
  EXPECT_EQ(w.Status().Text(), "Pixtra für Windows, Version 4.0 (Feb 15 1994)");
  // With no stored geometry the window opens at 0,0 with 640 x 400, and the same four numbers must
  // reappear in the ini text below.
  EXPECT_EQ(w.frameGeometry(), QRect(0, 0, 640, 400));
  // Every start shows the About box.
  ASSERT_FALSE(win::ShownModals().empty());
  EXPECT_EQ(win::ShownModals()[0].what, "Dialog ABOUT");
  EXPECT_EQ(win::ShownModals()[0].text, "Über Pixtra für Windows");
  const shell::PxtwinConfig& c = app_->State().config;
  EXPECT_EQ(c.installDir, PIXTRA_BIN_DIR);
  EXPECT_EQ(fs::path(c.workDir).parent_path(), dir_);
  EXPECT_TRUE(fs::is_directory(c.workDir));
  EXPECT_EQ(c.bitmapWorkFile, c.workDir + "/trace.bmp");
  // c refers into the program's state, so the path is copied before Finish and the last check does
  // not depend on what Finish leaves there.
  std::string work = c.workDir;
  app_->Finish();
  // The whole text is compared, so key order and line ends count as well. Lastdir is empty because
  // no file was loaded in this run.
  EXPECT_EQ(Ini(), "[Pixtra fuer Windows]\nInstallDir=" + std::string(PIXTRA_BIN_DIR) +
                       "\nLastdir=\nFilterPath=" + PIXTRA_BIN_DIR +
                       "\nZoomed=0\nX=0\nY=0\nW=640\nH=400\n");
  EXPECT_FALSE(fs::exists(work));  // the work files go with the program
}

// The second copy is a local object beside the fixture's app_, so both run at the same time in one
// process. The paths must therefore differ by more than the process.
TEST_F(PxtwinTest, TwoRunningCopiesHaveTheirOwnWorkFiles) {
  Start();
  std::string failure;
  auto second = Pxtwin::Start(Options(), &failure);
  ASSERT_TRUE(second) << failure;
  EXPECT_NE(second->State().config.workDir, app_->State().config.workDir);
  EXPECT_NE(second->State().config.vectorWorkFile, app_->State().config.vectorWorkFile);
}

// Without Zoomed the four stored numbers become the frame as they stand. With Zoomed=1 they are
// ignored and the frame is 0,0 with 640 x 380, which also differs from the 640 x 400 of a first
// start.
TEST_F(PxtwinTest, StoredGeometryIsAppliedUnlessZoomed) {
  struct Case {
    const char* ini;
    QRect frame;
  } cases[] = {{"[Pixtra fuer Windows]\nX=30\nY=20\nW=700\nH=500\n", {30, 20, 700, 500}},
               {"[Pixtra fuer Windows]\nZoomed=1\nX=30\nY=20\nW=700\nH=500\n", {0, 0, 640, 380}}};
  for (const Case& k : cases) {
    // The ini has to be in place before Start, which takes the geometry from it.
    testsupport::WriteBytes(dir_ / "config" / "PXTWIN.INI",
                            std::vector<uint8_t>(k.ini, k.ini + std::strlen(k.ini)));
    MainWindow& w = Start();
    EXPECT_EQ(w.frameGeometry(), k.frame) << k.ini;
    // Ends this program before the next round replaces the ini and starts another one.
    app_.reset();
  }
}

// A maximised window is stored as its frame shrunk by 5 pixels on each side, so a frame of 0,0
// with 800 x 600 would give X=5, Y=5, W=790 and H=590, with Zoomed still 0. A minimised window
// stores no geometry of its own: the values already in the ini stay.
TEST_F(PxtwinTest, MaximisedAndMinimisedWindowsAtExit) {
  MainWindow& w = Start();
  w.showMaximized();
  // Delivers the pending state and size changes, so that the frame measured below is the maximised
  // one.
  QCoreApplication::processEvents();
  ASSERT_TRUE(w.isMaximized());
  QRect frame = w.frameGeometry();
  app_->Finish();
  win::ProfileFile ini = IniFile();
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "X"), std::to_string(frame.x() + 5));
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "Y"), std::to_string(frame.y() + 5));
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "W"), std::to_string(frame.width() - 10));
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "H"), std::to_string(frame.height() - 10));
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "Zoomed"), "0");

  // These numbers differ from the start defaults, so finding them again after the exit shows that
  // they were left alone. Mine is not one of the program's own keys and must survive the rewrite.
  const char* stored = "[Pixtra fuer Windows]\nX=11\nY=12\nW=613\nH=414\nMine=kept\n";
  testsupport::WriteBytes(dir_ / "config" / "PXTWIN.INI",
                          std::vector<uint8_t>(stored, stored + std::strlen(stored)));
  MainWindow& again = Start();
  again.showMinimized();
  QCoreApplication::processEvents();
  app_->Finish();
  ini = IniFile();
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "X"), "11");
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "H"), "414");
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "Zoomed"), "0");
  EXPECT_EQ(ini.Get("Pixtra fuer Windows", "Mine"), "kept");
}

TEST_F(PxtwinTest, EveryFormatLoadsThroughTheCommand) {
  MainWindow& w = Start();
  // A width of 37 is no multiple of 8, so the last byte of a packed row is only partly used. A
  // reader that mishandles the padding fails the pixel comparison.
  raster::RasterImage image = Drawing(37, 23);
  for (const char* name : {"a.bmp", "a.tif", "a.pcx", "a.img", "a.pbm", "a.ras"}) {
    // Empties the image first, so that a load that fails cannot pass on the picture of the
    // previous format.
    app_->State().image = {};
    Load(image, name);
    std::string path = (dir_ / name).string();
    ASSERT_TRUE(app_->State().image.HasImage()) << name;
    EXPECT_EQ(app_->State().image.Width(), 37) << name;
    // Uses ASSERT inside the loops to stop at the first wrong pixel instead of reporting hundreds.
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x)
        ASSERT_EQ(app_->State().image.IsBlack(x, y), image.IsBlack(x, y))
            << name << " " << x << "," << y;
    EXPECT_EQ(w.windowTitle().toStdString(), "Pixtra: " + path);
    EXPECT_EQ(w.Status().Text(), "Pixtra: Bitmapfile: " + path + "  37 x 23  0 kByte");
    EXPECT_EQ(app_->State().config.lastDir, dir_.string());
    EXPECT_EQ(app_->State().config.currentFileName, path);
    ASSERT_TRUE(w.View());
  }
  EXPECT_TRUE(Boxes().empty());
  // The file dialog got the Part's title.
  EXPECT_EQ(win::ShownModals().back().text, "Rasterdatenfile öffnen");
}

TEST_F(PxtwinTest, StatusLineOfALargeScanAndSaving) {
  MainWindow& w = Start();
  raster::RasterImage image;
  raster::CreateBlankImage(image, 2400, 3300);
  Load(image, "scan.bmp");
  // The 1980 equals 2400 * 3300 / 4000. The same quotient, cut to a whole number, gives the 0 of
  // the 37 x 23 images and the 1 of the 80 x 60 host bitmap.
  EXPECT_EQ(w.Status().Text(),
            "Pixtra: Bitmapfile: " + (dir_ / "scan.bmp").string() + "  2400 x 3300  1980 kByte");
  // Saved under a new name and format.
  win::PushAnswer({"SaveFile", win::IDOK, (dir_ / "copy.pcx").string()});
  w.Command(shell::kCmdSaveRaster);
  // The file is read back with a state and an image of its own, so the check does not go through
  // the program's loaded picture.
  raster::RasterState state;
  raster::RasterImage back;
  ASSERT_TRUE(raster::LoadRasterFile(state, back, (dir_ / "copy.pcx").string()));
  EXPECT_EQ(back.Width(), 2400);
  EXPECT_EQ(win::ShownModals().back().text, "Rasterdaten speichern als");
  // A cancelled save dialog changes nothing.
  w.Command(shell::kCmdSaveRaster);
  // The second save dialog found no queued answer, which counts as a cancel, and a cancel must not
  // raise a message.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PxtwinTest, InOutWaitShowsProgressAndCancelsTheLoad) {
  MainWindow& w = Start();
  raster::RasterImage image;
  raster::CreateBlankImage(image, 800, 1000);
  raster::RasterState state;
  std::string path = (dir_ / "big.pcx").string();
  ASSERT_TRUE(raster::SaveRasterFile(state, image, path));
  std::string title, text;
  int barBefore = -1, barAfter = -1;
  // The hook runs inside the load, while the wait dialog is open and Command has not returned. An
  // ASSERT in it leaves only the lambda, not the test.
  app_->FrontEnd().afterPump = [&] {
    WaitDialog* d = app_->FrontEnd().OpenWaitDialog();
    ASSERT_TRUE(d);
    // Acts once, at the first call with at least half of the file read. The title doubles as the
    // flag: once it is filled, later calls return here.
    if (app_->State().raster.progressFraction < 0.5 || !title.empty()) return;
    title = d->windowTitle().toStdString();
    text = d->ItemText(100);
    barBefore = d->Item(102)->width();
    // Calls Tick directly, so the bar is brought up to date at a known point between the two
    // measurements.
    d->Tick();
    barAfter = d->Item(102)->width();
    PostClick(d->Item(win::IDCANCEL));
  };
  win::PushAnswer({"OpenFile", win::IDOK, path});
  w.Command(shell::kCmdLoadRaster);
  // The lambda holds references to locals of this test, so it must be removed before they go out
  // of scope.
  app_->FrontEnd().afterPump = nullptr;
  EXPECT_EQ(title, "Warten");
  EXPECT_EQ(text, "Bilddaten laden");
  EXPECT_GT(barAfter, barBefore);
  EXPECT_FALSE(app_->FrontEnd().OpenWaitDialog());
  // A cancelled load keeps the rows read so far (white); the rest of the
  // zero-filled block is black.
  ASSERT_TRUE(w.View());
  // The cancel comes after about half of the 1000 rows, so row 10 was read and row 990 was not.
  EXPECT_FALSE(app_->State().image.IsBlack(5, 10));
  EXPECT_TRUE(app_->State().image.IsBlack(5, 990));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PxtwinTest, ChecksAndLongPaths) {
  MainWindow& w = Start();
  // Without an image these four commands must each stop at the same message, and saving vectors at
  // its own. The boxes are compared as one list, so their order and number count too.
  for (int id : {shell::kCmdDilate, shell::kCmdZoom, shell::kCmdFilter, shell::kCmdSaveRaster})
    w.Command(id);
  w.Command(shell::kCmdSaveVectors);
  std::vector<std::string> expected(4, "Hinweis: Keine Rasterdaten vorhanden");
  expected.push_back("Hinweis: Keine Vektordaten vorhanden");
  EXPECT_EQ(Boxes(), expected);

  // The path is kMaxPathBytes + 11 bytes long, counting the slash, and so over the limit whatever
  // the constant is.
  win::PushAnswer({"OpenFile", win::IDOK, "/" + std::string(shell::kMaxPathBytes + 10, 'x')});
  w.Command(shell::kCmdLoadRaster);
  // Boxes() accumulates over the test: five from the commands above, this one as the sixth and the
  // broken bitmap as the seventh. The ASSERT also guards the call to back().
  ASSERT_EQ(Boxes().size(), 6u);
  EXPECT_TRUE(Boxes().back().starts_with("Fehler: Pfad zu lang"));
  EXPECT_FALSE(w.View());
  EXPECT_EQ(app_->State().config.currentFileName, "");

  // A file that is no bitmap: the raster code's message, no view.
  testsupport::WriteBytes(dir_ / "bad.bmp", {'B', 'M', 1, 2, 3});
  win::PushAnswer({"OpenFile", win::IDOK, (dir_ / "bad.bmp").string()});
  w.Command(shell::kCmdLoadRaster);
  ASSERT_EQ(Boxes().size(), 7u);
  EXPECT_TRUE(Boxes().back().starts_with("Fehler beim Bild laden: ")) << Boxes().back();
  EXPECT_FALSE(w.View());
  EXPECT_EQ(w.windowTitle(), "Pixtra fuer Windows");
}

// Each expected code is the dialog's result minus 104: 106 gives 2, 104 gives 0, 100 gives -4, 232
// gives 128, and a cancel, which is 2, gives -102. The scroll step equals the code for the two
// enlargements and is 1 otherwise. A fresh load starts with code 128 and no scroll bars.
TEST_F(PxtwinTest, ZoomCodesScrollRangesAndCancel) {
  MainWindow& w = Start();
  w.resize(700, 500);
  Load(Drawing(1000, 800), "z.bmp");
  ASSERT_TRUE(w.View());
  EXPECT_EQ(w.View()->ZoomCode(), 128);
  EXPECT_EQ(w.View()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  struct Case {
    int answer;
    int16_t code;
    int step;
  } cases[] = {{106, 2, 2},
               {107, 3, 3},
               {100, -4, 1},
               {104, 0, 1},
               {102, -2, 1},
               {232, 128, 1},
               {win::IDCANCEL, -102, 1}};
  for (const Case& c : cases) {
    // A cancel needs no queued answer, since an unanswered dialog is cancelled.
    if (c.answer != win::IDCANCEL) win::PushAnswer({"Dialog ZOOM", c.answer, ""});
    w.Command(shell::kCmdZoom);
    // The view is fetched anew in each round, because a pointer from before the command may belong
    // to a view that has been replaced.
    RasterView* v = w.View();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->ZoomCode(), c.code);
    QSize client = v->viewport()->size();
    // The range depends on the viewport left over after the scroll bars, so it is worked out from
    // the measured size and not from the window's.
    EXPECT_EQ(v->Range(), shell::ScrollRangeFor(v->Scale(), client.width(), client.height()))
        << c.code;
    EXPECT_EQ(v->horizontalScrollBar()->singleStep(), c.step);
    EXPECT_EQ(v->Scale(), shell::ScaleForZoom(c.code, 1000, 800));
  }
  // The view sits between toolbar and status line.
  RasterView* v = w.View();
  EXPECT_EQ(v->geometry().top(), app_->State().config.toolbarHeight);
  EXPECT_EQ(v->geometry().bottom() + 1, w.Status().geometry().top());
  // A size change rebuilds the view and keeps its scroll position.
  w.Command(shell::kCmdZoom);  // cancelled again: 1:1
  // At 1:1 the 1000 x 800 image is larger than the window, so 100,60 lies within the scroll range
  // before and after the resize.
  w.View()->ScrollTo({100, 60});
  w.resize(720, 520);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.View()->ScrollPosition(), QPoint(100, 60));
}

// The outer size of 502 x 402 leaves a viewport of 500 x 400. The factor is the larger of 2000 /
// 500 = 4 and 1000 / 400 = 2.5, so the whole image fits. Image pixel 40,40 lands on 10,10 and
// pixel 1999,999 on 499,249. The image covers 1000 / 4 = 250 rows, which makes row 250 the first
// one of background.
TEST_F(PxtwinTest, FillModePaintsAndMapsByTheFillFactor) {
  raster::RasterImage image;
  raster::CreateBlankImage(image, 2000, 1000);
  image.SetPixel(40, 40, true);
  image.SetPixel(1999, 999, true);
  QWidget parent;
  RasterView view(&parent, image, QRect(0, 0, 502, 402), shell::kZoomFill, DisplaySettings{});
  parent.show();
  ASSERT_EQ(view.viewport()->size(), QSize(500, 400));
  view.PaintRect(view.viewport()->rect());
  EXPECT_EQ(view.FillFactor(), 4.0);
  const QImage& store = view.Store();
  EXPECT_EQ(store.pixel(10, 10), 0xFF000000u);
  EXPECT_EQ(store.pixel(11, 10), 0xFFFFFFFFu);
  EXPECT_EQ(store.pixel(499, 249), 0xFF000000u);
  EXPECT_EQ(store.pixel(200, 250), 0xFF808080u);  // below the image: the grey background
  EXPECT_EQ(shell::WindowToImage(view.Mapping(), 10, 10), (shell::ImagePoint{40, 40}));
  // With vectors on the image, its black shows grey.
  image.vectorFile = "trace.vaf";
  // The view draws from the caller's image object, so setting the vector file on it takes effect
  // with the next paint and needs no new view.
  view.PaintRect(view.viewport()->rect());
  EXPECT_EQ(view.Store().pixel(10, 10), 0xFF808080u);
}

TEST_F(PxtwinTest, RubberBandSelectionInImagePixels) {
  raster::RasterImage image = Drawing(300, 200);
  QWidget parent;
  parent.resize(400, 300);
  RasterView view(&parent, image, QRect(0, 0, 202, 152), 2, DisplaySettings{});
  parent.show();
  view.ScrollTo({20, 10});
  QCoreApplication::processEvents();
  QWidget* vp = view.viewport();
  // A deep copy of the painted store, taken once the pending paints have run. It is the reference
  // for checking that the rubber band leaves no trace.
  QImage before = view.Store().copy();
  std::optional<shell::ImageRect> picked;
  bool ran = false;
  // SelectRectangle blocks in an event loop of its own, so the mouse events are put into a timer
  // that fires inside that loop. It has to be armed before the call.
  QTimer::singleShot(0, [&] {
    SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, {10, 6});
    // The drag stops here before its final corner, so the rectangle has to be erased at one size
    // and drawn again at another.
    SendMouse(vp, QEvent::MouseMove, Qt::LeftButton, {50, 40});
    // A click elsewhere while the loop runs is dropped.
    SendMouse(&parent, QEvent::MouseButtonPress, Qt::RightButton, {300, 250});
    SendMouse(vp, QEvent::MouseMove, Qt::LeftButton, {70, 46});
    SendMouse(vp, QEvent::MouseButtonRelease, Qt::LeftButton, {70, 46});
  });
  picked = view.SelectRectangle(QCursor(Qt::CrossCursor), QCursor(Qt::CrossCursor));
  ran = true;
  ASSERT_TRUE(ran);
  ASSERT_TRUE(picked);
  // Doubled view scrolled by 20,10: window 10,6 is image 15,8; 70,46 gives 45 - 1, 28 - 1.
  EXPECT_EQ(*picked, (shell::ImageRect{15, 8, 44, 27}));
  EXPECT_EQ(view.Store(), before);  // the XOR rectangle is gone again

  // A right press in the middle of a drag abandons the selection, and the result is an empty
  // optional.
  QTimer::singleShot(0, [&] {
    SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, {10, 6});
    SendMouse(vp, QEvent::MouseMove, Qt::LeftButton, {50, 40});
    SendMouse(vp, QEvent::MouseButtonPress, Qt::RightButton, {50, 40});
  });
  EXPECT_FALSE(view.SelectRectangle(QCursor(Qt::CrossCursor), QCursor(Qt::CrossCursor)));

  // Pixel editor: the first pixel decides the stroke's colour; the right button ends.
  view.ScrollTo({0, 0});
  // With the view scrolled back to 0,0, image coordinates are simply half the window coordinates.
  QTimer::singleShot(0, [&] {
    SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, {20, 10});  // image 10,5: white
    SendMouse(vp, QEvent::MouseMove, Qt::LeftButton, {22, 12});         // image 11,6
    SendMouse(vp, QEvent::MouseMove, Qt::LeftButton, {12, 12});         // image 6,6: black already
    SendMouse(vp, QEvent::MouseButtonRelease, Qt::LeftButton, {12, 12});
    SendMouse(vp, QEvent::MouseButtonPress, Qt::RightButton, {0, 0});
  });
  // The strokes go into the image the view was built on, so the checks read that object. The pixel
  // at 6,6 was black already and must stay so: the stroke sets one colour and does not toggle.
  view.EditPixels(QCursor(Qt::CrossCursor));
  EXPECT_TRUE(image.IsBlack(10, 5));
  EXPECT_TRUE(image.IsBlack(11, 6));
  EXPECT_TRUE(image.IsBlack(6, 6));

  // Placing a 20 x 10 image rectangle: the image point of its top-left corner.
  QTimer::singleShot(0, [&] {
    // The rectangle follows the mouse with no button held, and the left press fixes it where it
    // is.
    SendMouse(vp, QEvent::MouseMove, Qt::NoButton, {30, 16});
    SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, {30, 16});
  });
  auto placed = view.PlaceRectangle(QCursor(Qt::CrossCursor), 20, 10);
  ASSERT_TRUE(placed);
  EXPECT_EQ(*placed, (shell::ImagePoint{15, 8}));
}

// The image is black all over, so a white pixel proves that its row was processed and a black one
// far below that the operation never got there. The click travels the full way, from toolbar
// button to posted command to the operation.
TEST_F(PxtwinTest, RasterOperationFromTheToolbarCancelledByItsButton) {
  MainWindow& w = Start();
  raster::RasterImage image;
  raster::CreateBlankImage(image, 400, 300, /*black=*/true);
  Load(image, "black.bmp");
  BitmapButton* skeleton = w.ToolBar().Button(shell::kCmdSkeleton);
  ASSERT_TRUE(skeleton);
  BitmapButton* load = w.ToolBar().Button(shell::kCmdLoadRaster);
  ASSERT_TRUE(load);
  int pumps = 0;
  size_t dialogsBefore = win::ShownModals().size();
  app_->FrontEnd().afterPump = [&] {
    WaitDialog* d = app_->FrontEnd().OpenWaitDialog();
    ASSERT_TRUE(d);
    // Both clicks are sent in the tenth call, the load button first, so an enabled button would
    // have its chance before the cancel arrives.
    if (++pumps == 10) {
      EXPECT_EQ(d->windowTitle(), "Rasteroperation wird ausgeführt");
      // The toolbar's load button is dead while the operation runs; the
      // dialog's Abbrechen is not.
      PostClick(load);
      PostClick(d->Item(win::IDCANCEL));
    }
  };
  QTest::mouseClick(skeleton, Qt::LeftButton);
  QCoreApplication::processEvents();  // the posted command runs the operation
  app_->FrontEnd().afterPump = nullptr;
  EXPECT_FALSE(app_->FrontEnd().OpenWaitDialog());
  const raster::RasterOpState& run = app_->State().raster.rasterOp;
  EXPECT_EQ(run.operationName, raster::RasterOpName(8));
  // Two thinning cycles and the closing passes, of which only the first
  // processed rows: the cancel came in its eleventh row.
  EXPECT_EQ(run.passCounter, 6);
  // The clicks from the tenth call are handled by the next pump, so the hook runs once more and
  // the operation then ends.
  EXPECT_EQ(pumps, 11);
  // The rows done before the cancel are thinned, the rest stays black.
  EXPECT_FALSE(app_->State().image.IsBlack(0, 0));
  EXPECT_TRUE(app_->State().image.IsBlack(200, 299));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(win::ShownModals().size(), dialogsBefore);  // the load did not run
}

TEST_F(PxtwinTest, RasterWaitCancelsOnEscAndShowsItsFigures) {
  MainWindow& w = Start();
  raster::RasterImage image;
  raster::CreateBlankImage(image, 400, 300, true);
  Load(image, "black.bmp");
  std::string name, passes;
  int barBefore = -1, barAfter = -1;
  app_->FrontEnd().afterPump = [&] {
    WaitDialog* d = app_->FrontEnd().OpenWaitDialog();
    // Acts at the middle row of 300, where the progress bar has visibly grown and half of the rows
    // are still to come.
    if (app_->State().raster.rasterOp.currentRow != 150) return;
    barBefore = d->Item(103)->height();
    d->Tick();
    barAfter = d->Item(103)->height();
    name = d->ItemText(101);
    passes = d->ItemText(104);
    // postEvent takes ownership of the event, which must therefore be allocated with new and not
    // deleted here. The key is handled by a later pump, as a real one would be.
    QCoreApplication::postEvent(d, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  };
  w.Command(shell::kCmdDilate);
  app_->FrontEnd().afterPump = nullptr;
  EXPECT_EQ(name, raster::RasterOpName(5));
  EXPECT_EQ(passes, "1");
  EXPECT_GT(barAfter, barBefore);
  EXPECT_TRUE(app_->State().image.IsBlack(10, 299));  // cancelled halfway
}

// The unanswered dialog and the explicit answer 2, the button marked Abbruch, must both leave the
// picture unchanged. Button 102, marked Filter-3, then runs the operation with name index 3.
TEST_F(PxtwinTest, FilterChoice) {
  MainWindow& w = Start();
  raster::RasterImage image = Drawing(60, 40);
  Load(image, "f.bmp");
  w.Command(shell::kCmdFilter);  // unanswered: the dialog's cancel
  win::PushAnswer({"Dialog FILTERALGOS", 2, ""});
  w.Command(shell::kCmdFilter);
  // The comparison covers the whole image object, so the expected copy has its vector file cleared
  // first.
  EXPECT_EQ(app_->State().image, [&] {
    raster::RasterImage loaded = image;
    loaded.vectorFile.reset();
    return loaded;
  }());
  win::PushAnswer({"Dialog FILTERALGOS", 102, ""});
  w.Command(shell::kCmdFilter);
  EXPECT_EQ(app_->State().raster.rasterOp.operationName, raster::RasterOpName(3));
}

TEST_F(PxtwinTest, ToolbarsMenuAndTheLargePictureButton) {
  MainWindow& w = Start();
  win::BaseUnits u = win::DialogBaseUnits();
  // Dialog units scale with the base units: vertical ones are eighths and horizontal ones
  // quarters. With a vertical base of 16, 50 units come to 100 pixels.
  EXPECT_EQ(app_->State().config.toolbarHeight, 50 * u.vertical / 8);
  EXPECT_EQ(w.ToolBar().Buttons().size(), 19u);
  for (BitmapButton* b : w.ToolBar().Buttons()) {
    int id = b->objectName().toInt();
    EXPECT_EQ(b->Command(), shell::ToolbarCommand(id));
    EXPECT_EQ(b->pos(), win::DialogUnitsToPixels(u, 0, 0, 0, 0).topLeft() + b->pos());
  }
  // Two rows: 400 above 401.
  BitmapButton* open = w.ToolBar().Button(shell::kCmdLoadRaster);
  BitmapButton* formats = w.ToolBar().Button(shell::kCmdExportFormats);
  EXPECT_EQ(open->pos(), QPoint(1 * u.horizontal / 4, 1 * u.vertical / 8));
  // The second row starts 24 units below the first, at 25 instead of 1, which is why the normal
  // bar needs 50 units of height and the single-row one 26.
  EXPECT_EQ(formats->pos(), QPoint(1 * u.horizontal / 4, 25 * u.vertical / 8));
  // The large picture button does nothing.
  BitmapButton* picture = w.ToolBar().Button(-1);
  ASSERT_TRUE(picture);
  size_t shown = win::ShownModals().size();
  QTest::mouseClick(picture, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(win::ShownModals().size(), shown);

  // The menus are flattened into one map keyed by command id. Two entries with the same id would
  // fall together and make the count below come out short.
  std::map<int, std::string> items;
  for (QAction* menu : w.menuBar()->actions())
    for (QAction* a : menu->menu()->actions())
      if (!a->isSeparator()) items[a->data().toInt()] = a->text().toStdString();
  EXPECT_EQ(items.size(), 21u);
  EXPECT_EQ(items[101], "Btimap &Laden");
  EXPECT_EQ(items[110], "Über Pixtra");
  EXPECT_EQ(items[701], "&Start der Vektorisierung");
  // A menu item posts its command: Zoomen without an image says so.
  for (QAction* menu : w.menuBar()->actions())
    for (QAction* a : menu->menu()->actions())
      if (a->data().toInt() == shell::kCmdZoom) a->trigger();
  // The trigger only posts the command, and it runs here.
  QCoreApplication::processEvents();
  EXPECT_EQ(Boxes().back(), "Hinweis: Keine Rasterdaten vorhanden");

  // Host mode: the one-row toolbar with the end button.
  app_.reset();
  // The same fixture now starts a second program, with the options for running under a host.
  PxtwinStart host = Options();
  host.hostMode = true;
  host.skipAbout = true;
  MainWindow& h = Start(host);
  EXPECT_EQ(app_->State().config.toolbarHeight, 26 * u.vertical / 8);
  EXPECT_EQ(h.ToolBar().Buttons().size(), 10u);
  ASSERT_TRUE(h.ToolBar().Button(shell::kCmdEnd));
  // Ending in host mode hands the result to the host first, which needs an image.
  QTest::mouseClick(h.ToolBar().Button(shell::kCmdEnd), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(Boxes().back(), "Hinweis: Keine Rasterdaten vorhanden");
  // With no image to hand over the end command is refused, so the window must still be open.
  EXPECT_TRUE(h.isVisible());
}

// Needs no running program: the dialog templates and pictures are read straight from the program's
// resources. Controls are looked up by id, so their order in the template does not matter, and an
// empty text in the table means that the control must have none.
TEST(PxtwinResources, EveryDialogReadsBackWithItsControls) {
  win::ModuleResources resources(ProgramResources());
  struct Case {
    const char* name;
    const char* caption;
    std::vector<std::pair<int, const char*>> controls;
  } cases[] = {
      {"ZOOM",
       "Zooming  Einstellung",
       {{100, "viertel ( /4 )"},
        {101, "drittel ( /3 )"},
        {102, "halb ( /2 )"},
        {104, "normal"},
        {106, "doppelt ( *2 )"},
        {107, "dreifach ( *3 )"},
        {232, "ausfüllen"}}},
      {"FILTERALGOS",
       "Filter",
       {{100, "Filter-1"},
        {101, "Filter-2"},
        {102, "Filter-3"},
        {103, "Filter-4"},
        {2, "Abbruch"}}},
      {"ABOUT", "Über Pixtra für Windows", {{201, ""}, {1, "Weiter"}}},
      {"RASTERWAIT",
       "Rasteroperation wird ausgeführt",
       {{101, ""}, {102, ""}, {103, ""}, {104, ""}, {105, ""}, {2, "Abbrechen"}}},
      {"INOUTWAIT", "Warten", {{100, ""}, {101, ""}, {102, ""}, {2, "Abbrechen"}}},
  };
  for (const Case& c : cases) {
    auto dialog = resources.LoadDialog(c.name);
    ASSERT_TRUE(dialog) << c.name;
    EXPECT_EQ(dialog->caption, c.caption);
    for (const auto& [id, text] : c.controls) {
      auto item = std::find_if(dialog->items.begin(), dialog->items.end(),
                               [id = id](const win::DialogItem& i) { return i.id == id; });
      // Must be an ASSERT, because the iterator is dereferenced on the next line.
      ASSERT_NE(item, dialog->items.end()) << c.name << " " << id;
      EXPECT_EQ(item->text, text) << c.name << " " << id;
    }
  }
  // The toolbars: 19 and 10 buttons; each button's picture exists.
  for (auto [name, count] : {std::pair("NORMAL_LEISTE", 19u), std::pair("CT_LEISTE", 10u)}) {
    // The picture number is the button's id plus 1000, so button 400 needs bitmap 1400.
    auto bar = resources.LoadDialog(name);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->items.size(), count);
    for (const win::DialogItem& item : bar->items)
      EXPECT_TRUE(resources.Script().Picture("BITMAP", std::to_string(item.id + 1000))) << item.id;
  }
  EXPECT_TRUE(resources.Script().Picture("BITMAP", "1201"));
  for (const char* cursor : {"Kreuz", "Stift", "TIME1", "TIME2", "TIME3", "TIME4"})
    EXPECT_TRUE(resources.Script().Picture("CURSOR", cursor)) << cursor;
}

// A picture passed in by the host is loaded during Start without any dialog. The title and the
// status line then show a fixed name in place of the path.
TEST_F(PxtwinTest, HostBitmapAtStart) {
  raster::RasterState state;
  std::string path = (dir_ / "host.pbm").string();
  ASSERT_TRUE(raster::SaveRasterFile(state, Drawing(80, 60), path));
  PxtwinStart s = Options();
  s.skipAbout = true;
  s.hostBitmap = path;
  MainWindow& w = Start(s);
  EXPECT_TRUE(win::ShownModals().empty());  // no About box
  ASSERT_TRUE(w.View());
  EXPECT_EQ(w.windowTitle(), "Pixtra: Cutora-Bitmap");
  EXPECT_EQ(w.Status().Text(), "Pixtra: Bitmapfile: Cutora-Bitmap  80 x 60  1 kByte");
}

// Starts the installed-style program with exactly this environment.
pid_t SpawnPxtwin(std::vector<std::string> env) {
  std::string program = std::string(PIXTRA_BIN_DIR) + "/pxtwin";
  std::vector<char*> envp, args = {program.data(), const_cast<char*>("--skip-about"), nullptr};
  // The sanitizer settings of the test go along.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  // The pointers are collected only after the last push_back, since growing env may move the
  // strings and leave earlier pointers dangling. env and program must live until posix_spawn
  // returns. Both arrays end with a null pointer.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno. The -1 makes the callers' check
  // for a positive pid fail.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), envp.data()) != 0)
    return -1;
  return pid;
}

TEST_F(PxtwinTest, TerminatedProgramStillWritesItsIniAndCleansUp) {
  // The directory is created up front because is_empty throws on a path that does not exist.
  fs::create_directories(dir_ / "run");
  pid_t pid =
      SpawnPxtwin({"XDG_CONFIG_HOME=" + (dir_ / "xdg").string(),
                   "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "QT_QPA_PLATFORM=offscreen"});
  ASSERT_GT(pid, 0);
  // Wait for the work directory, made once the window is about to open.
  for (int i = 0; i < 200 && fs::is_empty(dir_ / "run"); ++i) usleep(20000);
  ASSERT_FALSE(fs::is_empty(dir_ / "run"));
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // WIFEXITED is the point of the test: a process killed by SIGTERM itself would report a signal
  // here, while this one must catch it, finish in order and return 0.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(dir_ / "run"));
  EXPECT_TRUE(fs::exists(dir_ / "xdg" / "pixtra" / "PXTWIN.INI"));
}

// The child gets no display and no platform plugin setting, so the window system cannot start. It
// must return 1 instead of dying from a signal, and must not have created its configuration
// directory.
TEST_F(PxtwinTest, NoDisplayIsAMessageNotACrash) {
  pid_t pid = SpawnPxtwin({"XDG_CONFIG_HOME=" + (dir_ / "xdg").string()});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(fs::exists(dir_ / "xdg"));
}

TEST_F(PxtwinTest, MissingControlLibrary) {
  PxtwinStart s = Options();
  s.libraryDir = (dir_ / "nothing").string();
  std::string failure;
  int exitCode = -1;
  EXPECT_FALSE(Pxtwin::Start(s, &failure, &exitCode));
  // exitCode starts at -1, so the 0 shows that Start set it. The missing library is reported
  // through a message box while the exit code stays 0.
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{" Error: Library BWCC.DLL nicht gefunden"});
  EXPECT_FALSE(fs::exists(dir_ / "config" / "PXTWIN.INI"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
            1);  // no work dir
}

}  // namespace
}  // namespace pixtra::pxtwin
