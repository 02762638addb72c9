// The edit commands with the desktop's clipboard, the paste question and
// the two information dialogs.

#include <QTimer>

#include "platform/win/clipboard.h"
#include "pxtwin_fixture.h"

namespace pixtra::pxtwin {
namespace {

class EditTest : public PxtwinTest {
 protected:
  // An image at 1:1, so window points are image points.
  MainWindow& Loaded(const raster::RasterImage& image) {
    // Start must come first, since Load sends its command to the running window. The zoom answer
    // is queued before the command because the dialog takes it as it opens.
    MainWindow& w = Start();
    w.resize(700, 500);
    Load(image, "drawing.bmp");
    win::PushAnswer({"Dialog ZOOM", 104, ""});
    w.Command(shell::kCmdZoom);
    return w;
  }
  // Drags from `from` to `to` in the view while command `id` runs.
  void Drag(int id, QPoint from, QPoint to) {
    QWidget* vp = app_->Window().View()->viewport();
    // Queued rather than sent at once: the command does not return until the drag is over, so the
    // mouse events have to arrive from inside its own message loop. The copies of vp, from and to
    // stay valid whenever the timer fires.
    QTimer::singleShot(0, [=] {
      SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, from);
      SendMouse(vp, QEvent::MouseMove, Qt::LeftButton, to);
      SendMouse(vp, QEvent::MouseButtonRelease, Qt::LeftButton, to);
    });
    app_->Window().Command(id);
  }
  raster::RasterImage& Image() { return app_->State().image; }
};

// A clear bit is black, and the leftmost pixel is the highest bit of its byte. For x = 30 that is
// byte 3, shifted right by 7 - 6 = 1.
bool Black(const win::MonoBitmap& b, int x, int y) {
  return !((b.bits[static_cast<size_t>(y) * b.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1);
}

TEST_F(EditTest, CopyCutCropAndInvertOnASelection) {
  MainWindow& w = Loaded(Drawing(300, 200));
  // Gives the image a vector file, so the crop at the end has something to drop.
  Image().vectorFile = app_->State().config.vectorWorkFile;
  Drag(shell::kCmdCopy, {10, 6}, {71, 47});
  auto clip = win::GetClipboardBitmap();
  ASSERT_TRUE(clip);
  // The end point is not part of the selection: 71 - 10 = 61 wide and 47 - 6 = 41 high.
  ASSERT_EQ(clip->width, 61);
  ASSERT_EQ(clip->height, 41);
  // The diagonal of the drawing: image (10,10) is picture (0,4).
  EXPECT_TRUE(Black(*clip, 0, 4));
  // Picture (30,34) is image (40,40), on the diagonal; (30,4) is image (40,10), which is blank.
  EXPECT_TRUE(Black(*clip, 30, 34));
  EXPECT_FALSE(Black(*clip, 30, 4));
  EXPECT_TRUE(Image().IsBlack(20, 20));

  Drag(shell::kCmdCut, {10, 6}, {71, 47});
  EXPECT_FALSE(Image().IsBlack(20, 20));
  EXPECT_TRUE(Image().IsBlack(80, 80));
  EXPECT_TRUE(win::GetClipboardBitmap());

  // Covers 100 to 110 both ways. The diagonal and its neighbour must swap colours, which a plain
  // fill would not do.
  Drag(shell::kCmdInvert, {100, 100}, {111, 111});
  EXPECT_FALSE(Image().IsBlack(100, 100));  // the diagonal turned white
  EXPECT_TRUE(Image().IsBlack(101, 100));

  Drag(shell::kCmdCrop, {80, 80}, {121, 101});
  EXPECT_EQ(Image().Width(), 41);
  EXPECT_EQ(Image().Height(), 21);
  EXPECT_TRUE(Image().IsBlack(0, 0));  // (80,80) of the diagonal
  EXPECT_FALSE(Image().vectorFile);
  EXPECT_EQ(w.windowTitle(), "Pixtra: (cut)");
  EXPECT_EQ(w.Status().Text(), "Pixtra: Bitmapfile: cut  41 x 21  0 kByte");
  // Cropping also puts the cut-out on the clipboard, replacing the 61 wide picture from before.
  EXPECT_EQ(win::GetClipboardBitmap()->width, 41);
}

TEST_F(EditTest, PasteReplacesOrInsertsWithAnAnd) {
  MainWindow& w = Start();
  win::SetClipboardText("no picture");
  // No answer is queued for ERSETZEN, because text on the clipboard is refused before the question
  // comes up.
  w.Command(shell::kCmdPaste);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"Clipboardfehler: Kein Bitmap-Type im Clipboard verfuegbar"});
  raster::RasterImage big = Drawing(120, 90);
  win::MonoBits bits{big.bitmap.data(), big.Width(), big.Height(), big.bytesPerRow};
  win::SetClipboardBitmap(bits);
  // Answer 2 inserts into the present image and so needs one; answer 1 replaces the image and
  // works from nothing.
  win::PushAnswer({"Dialog ERSETZEN", 2, ""});
  w.Command(shell::kCmdPaste);
  EXPECT_EQ(Boxes().back(), "Hinweis: Keine Rasterdaten vorhanden");

  win::PushAnswer({"Dialog ERSETZEN", 1, ""});
  w.Command(shell::kCmdPaste);
  EXPECT_EQ(Image().Width(), 120);
  EXPECT_EQ(Image().info->biXPelsPerMeter, 11810);
  EXPECT_TRUE(Image().IsBlack(50, 50));
  EXPECT_EQ(w.windowTitle(), "Pixtra: (insert)");

  // Insert a larger picture at 0,0 into a smaller image: only what fits.
  raster::RasterImage small;
  raster::CreateBlankImage(small, 60, 40);
  // The larger picture is blank at (59,5), so this dot survives only if the two are combined
  // rather than copied over.
  small.SetPixel(59, 5, true);
  Load(small, "small.bmp");
  win::PushAnswer({"Dialog ZOOM", 104, ""});
  w.Command(shell::kCmdZoom);
  QWidget* vp = w.View()->viewport();
  // The insert position is picked with the mouse while the command runs: move to 0,0, then press.
  // No release is needed.
  QTimer::singleShot(0, [=] {
    SendMouse(vp, QEvent::MouseMove, Qt::LeftButton, {0, 0});
    SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
  });
  win::PushAnswer({"Dialog ERSETZEN", 2, ""});
  w.Command(shell::kCmdPaste);
  EXPECT_EQ(Image().Width(), 60);
  EXPECT_TRUE(Image().IsBlack(59, 5));    // black stays black
  EXPECT_TRUE(Image().IsBlack(30, 30));   // the diagonal came in
  EXPECT_TRUE(Image().IsBlack(0, 39));    // the frame's left edge
  EXPECT_FALSE(Image().IsBlack(30, 31));  // white does not wipe
}

TEST_F(EditTest, PixelEditorShowsItsHelpAndSetsPixels) {
  MainWindow& w = Loaded(Drawing(300, 200));
  QWidget* vp = w.View()->viewport();
  std::string help;
  // Everything happens while the editor is open: read the help window's title, click one pixel,
  // then press the right button. That press is the last event sent, and the command must return
  // after it or the test hangs.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<win::ResourceDialog*>(top);
      if (d && d->isVisible() && d->ResourceName() == "PIXELEDIT")
        help = d->windowTitle().toStdString();
    }
    SendMouse(vp, QEvent::MouseButtonPress, Qt::LeftButton, {40, 30});
    SendMouse(vp, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 30});
    SendMouse(vp, QEvent::MouseButtonPress, Qt::RightButton, {5, 5});
  });
  // (40,30) lies off both frame and diagonal, so it starts white and the click has something to
  // change.
  EXPECT_FALSE(Image().IsBlack(40, 30));
  w.Command(shell::kCmdPixelEditor);
  EXPECT_EQ(help, "Pixel - Editor");
  EXPECT_TRUE(Image().IsBlack(40, 30));
  // The help window may still exist after the editor ends, but it must not be visible.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* d = dynamic_cast<win::ResourceDialog*>(top);
    EXPECT_FALSE(d && d->isVisible() && d->ResourceName() == "PIXELEDIT");
  }
}

TEST_F(EditTest, InformationDialogs) {
  MainWindow& w = Start();
  win::PushAnswer({"Dialog VECINFO", 1, ""});
  w.Command(shell::kCmdVectorInfo);
  Load(Drawing(1000, 500), "big.bmp");
  // The dialogs are filled before they run; look at them as the user would.
  auto bit = app_->Resources().LoadDialog("BITINFO");
  ASSERT_TRUE(bit);
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<win::ResourceDialog*>(top);
      if (!d || !d->isVisible()) continue;
      if (d->ResourceName() == "BITINFO") {
        EXPECT_EQ(d->ItemText(100), "1000");
        EXPECT_EQ(d->ItemText(101), "500");
        EXPECT_EQ(d->ItemText(102), "299");
        EXPECT_EQ(d->ItemText(105), "125072");
        EXPECT_EQ(std::stol(d->ItemText(104)),
                  static_cast<long>(std::filesystem::file_size(dir_ / "big.bmp")));
      }
      // Presses OK on whichever resource dialog is visible, not just BITINFO, so that a wrong
      // dialog fails the checks below instead of blocking the command.
      d->OnCommand(win::IDOK, 0);
    }
  });
  // With scripted answers off the dialog really opens and waits, which lets the queued function
  // read its fields. The function must be queued before the command, as the command blocks until
  // OK.
  win::SetAnswerScript(false);
  w.Command(shell::kCmdRasterInfo);
  // Vector information without vectors: "/" everywhere.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* d = dynamic_cast<win::ResourceDialog*>(top);
      if (!d || !d->isVisible() || d->ResourceName() != "VECINFO") continue;
      for (int id = 100; id <= 103; ++id) EXPECT_EQ(d->ItemText(id), "/") << id;
      d->OnCommand(win::IDOK, 0);
    }
  });
  w.Command(shell::kCmdVectorInfo);
  // Back to the fixture's normal mode, in which dialogs take queued answers.
  win::SetAnswerScript(true);
}

}  // namespace
}  // namespace pixtra::pxtwin
