// The vectorisation dialogs and the start sequence of command 701 in the
// running program, with scripted clicks.

#include <QAbstractButton>
#include <fstream>
#include <set>

#include "../src/vectorise_dialogs.h"
#include "../src/wait_dialogs.h"
#include "pxtwin_fixture.h"
#include "vectoriser/vaf_reader.h"

namespace pixtra::pxtwin {
namespace {

using Step = win::Answer::Step;

// A step without text is a click; Type puts a string into the same field, so one script can mix
// both kinds.
Step Click(int id) { return Step{id, std::nullopt}; }
Step Type(int id, std::string text) { return Step{id, std::move(text)}; }

// A drawing with thick strokes, as a scan would have them.
raster::RasterImage ThickDrawing() {
  raster::RasterImage image;
  raster::CreateBlankImage(image, 240, 160);
  for (int y = 20; y < 140; ++y) {
    for (int x = 20; x < 220; ++x) {
      // The frame is six pixels wide: x 20 to 25 on the left and 214 to 219 on the right, y 20 to
      // 25 and 134 to 139.
      bool frame = x < 26 || x >= 214 || y < 26 || y >= 134;
      bool bar = y >= 77 && y < 83;
      int dx = x - 120, dy = y - 80;
      // Squared distances spare the root. On the axis dx = 34 gives 1156 and is ink, dx = 40 gives
      // 1600 and is not, so the ring is six pixels thick like the frame and the bar that crosses
      // it.
      bool ring = dx * dx + dy * dy < 40 * 40 && dx * dx + dy * dy >= 34 * 34;
      if (frame || bar || ring) image.SetPixel(x, y, true);
    }
  }
  return image;
}

// Options() reads the work file from disk again at each call, so a test sees what a dialog has
// just written. Settings() hands out the live record: values set through it before the command are
// the ones the dialog starts from.
class VectoriseTest : public PxtwinTest {
 protected:
  std::string Options() const {
    return testsupport::ReadText(app_->State().config.optionsWorkFile);
  }
  VectorizeSettings& Settings() { return app_->State().vectorize; }
};

TEST_F(VectoriseTest, CancelLeavesTheStartSetInTheOptionsFileAndPutsTheChoicesBack) {
  MainWindow& w = Start();
  // No answer is pushed yet, because without an image the command gets no further than the notice.
  w.Command(shell::kCmdVectorise);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Hinweis: Keine Rasterdaten vorhanden"});

  Load(ThickDrawing(), "scan.bmp");
  // Switched on so that OPT_PULLONLINE NO in the file proves that the preset was written and not
  // the remembered choice.
  Settings().pullOntoLine = 1;
  Settings().preTreatment = 1;
  // The script changes the preset and the pre-treatment before it cancels, so there is something
  // to put back.
  win::PushAnswer(Dialog("CT_VEKTOR", {Click(113), Click(100), Click(win::IDCANCEL)}));
  w.Command(shell::kCmdVectorise);
  std::string text = Options();
  // The lines are looked up one by one, so their order is free, but the blanks between key and
  // value must match exactly. LAMBDAANGLE 5.000000 differs from the record's default of 4.3 and so
  // has to come from the preset.
  for (const char* line : {"CONICON   YES\n", "CONICBUILD   YES\n", "SMOOTHANGLE  1\n",
                           "OPT_CRITICAL NO\n", "LAMBDAANGLE 5.000000\n", "OPT_PULLONLINE NO\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  // Preset 4 was written; the remembered choices come back after the cancel.
  EXPECT_EQ(Settings().preset, 3);
  EXPECT_EQ(Settings().preTreatment, 1);
  EXPECT_EQ(Settings().primitives, 2);
  // A cancelled dialog must not leave the image with the name of a vector file.
  EXPECT_FALSE(app_->State().image.vectorFile);
}

// The dialog is built directly on a local settings record instead of through the command. That
// lets the test send one control message at a time and look at the controls, the record and the
// file in between.
TEST_F(VectoriseTest, DialogControlsAndLayouts) {
  MainWindow& w = Start();
  Load(ThickDrawing(), "scan.bmp");
  auto tmpl = app_->Resources().LoadDialog("CT_VEKTOR");
  ASSERT_TRUE(tmpl);
  const std::string opt = app_->State().config.optionsWorkFile;
  VectorizeSettings s;
  VectorizeDialog d(*tmpl, &w, s, opt, app_->Resources(), {});
  // Qt reports children of a window that was never shown as not visible, so the isVisible() checks
  // need this call.
  d.show();
  EXPECT_EQ(d.windowTitle(), "Vektorisierung");
  // CAD: presets, "normal", "Skelettierung", "Linien und Beziers"; no DTP fields.
  EXPECT_TRUE(d.IsChecked(120) && d.IsChecked(112) && d.IsChecked(102) && d.IsChecked(106));
  EXPECT_FALSE(d.IsChecked(111) || d.IsChecked(100) || d.IsChecked(105));
  EXPECT_FALSE(d.Item(116)->isEnabled());
  EXPECT_FALSE(d.Item(130)->isVisible());
  EXPECT_TRUE(d.Item(110)->isVisible());

  // The file is read straight after the message, with no OK in between: the click itself has to
  // write it.
  d.OnCommand(105, 0);
  EXPECT_NE(testsupport::ReadText(opt).find("CONICBUILD   NO\n"), std::string::npos);
  EXPECT_TRUE(d.IsChecked(105));
  EXPECT_FALSE(d.IsChecked(106));
  EXPECT_TRUE(d.IsChecked(112));  // another group keeps its choice
  d.OnCommand(106, 0);
  EXPECT_NE(testsupport::ReadText(opt).find("CONICBUILD   YES\n"), std::string::npos);
  // 115 is the individual choice, preset 6, and the one that enables the button 116.
  d.OnCommand(115, 0);
  EXPECT_TRUE(d.Item(116)->isEnabled());
  EXPECT_EQ(s.preset, 6);
  // Going back to a fixed preset locks 116 again and loads that preset's values, seen here in the
  // line angle of 70 where the record began with 40.
  d.OnCommand(114, 0);
  EXPECT_FALSE(d.Item(116)->isEnabled());
  EXPECT_EQ(s.maxLineAngle, 70);

  // DTP: the line condition goes back to 2.0 before it is shown.
  s.lineCondition = 3.7;
  d.OnCommand(121, 0);
  EXPECT_EQ(d.ItemText(132), "2.0");
  EXPECT_EQ(d.ItemText(130), "1.5");
  EXPECT_EQ(d.ItemText(134), "40.0");
  EXPECT_TRUE(d.Item(130)->isVisible());
  // The OR inside EXPECT_FALSE demands both: a control that is hidden but still enabled fails as
  // well.
  for (int id : {100, 105, 110, 116, 200, 203, 610})
    EXPECT_FALSE(d.Item(id)->isVisible() || d.Item(id)->isEnabled()) << id;
  EXPECT_NE(testsupport::ReadText(opt).find("OPT_DTP_VEK YES\n"), std::string::npos);
  // The way back has to undo both halves of the switch: the CAD controls return and the DTP fields
  // go.
  d.OnCommand(120, 0);
  EXPECT_TRUE(d.Item(110)->isVisible());
  EXPECT_FALSE(d.Item(132)->isVisible());
  EXPECT_EQ(s.dtpVectorisation, 0);
}

// Follows the values through the whole dialog: file to fields when it is built, fields to record
// and file at OK. Most starting values differ from the expected results, so a step that does
// nothing would show.
TEST_F(VectoriseTest, IndividualOptionsReadTheFileAndTakeTheFields) {
  MainWindow& w = Start();
  const std::string opt = app_->State().config.optionsWorkFile;
  auto tmpl = app_->Resources().LoadDialog("CT_OPTVEKTOR");
  ASSERT_TRUE(tmpl);
  {
    // The inner block closes the stream, which flushes the text to disk before the dialog reads
    // it.
    std::ofstream out(opt, std::ios::trunc);
    out << "CONICON   yes\nCONICBUILD   YES\nSMOOTHANGLE  0\nCONICANGLE 55\n";
  }
  VectorizeSettings s;
  // Both values differ from the 0 and 2.0 expected after OK, so the checks cannot pass by the
  // fields being left alone.
  s.critical = 1;
  s.lineCondition = 3.0;
  VectorOptionsDialog d(*tmpl, &w, s, opt);
  EXPECT_EQ(d.windowTitle(), "Vektorisierung - Individuelle Optionen");
  EXPECT_FALSE(d.IsChecked(101));  // lower-case value: off
  EXPECT_TRUE(d.IsChecked(102));
  EXPECT_FALSE(d.IsChecked(103));
  // The file's 55 wins over the 40 that the record holds.
  EXPECT_EQ(d.ItemText(104), "55");
  // The file has no LAMBDAANGLE line, so this is the record's 4.3 with six decimals.
  EXPECT_EQ(d.ItemText(107), "4.300000");

  d.SetChecked(103, true);
  d.SetItemText(105, "abc");
  // Fourteen digits, of which ten are taken: 1234567890 is 0x499602D2, and its low 16 bits 0x02D2
  // make 722.
  d.SetItemText(106, "12345678901234");
  d.SetItemText(107, "6.25");
  d.OnCommand(win::IDOK, 0);
  EXPECT_EQ(d.result(), win::IDOK);
  EXPECT_EQ(s.lineSmoothing, 1);
  EXPECT_EQ(s.critical, 0);
  EXPECT_EQ(s.lineCondition, 2.0);
  EXPECT_EQ(s.angleShortening, 0);                                  // no number reads as 0
  EXPECT_EQ(s.lengthShortening, static_cast<int16_t>(1234567890));  // ten characters, 16 bits
  // 6.25 has an exact binary form, so comparing doubles for equality is sound here.
  EXPECT_EQ(s.vParameter, 6.25);
  std::string text = testsupport::ReadText(opt);
  EXPECT_NE(text.find("SMOOTHANGLE  1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LAMBDAANGLE 6.250000\n"), std::string::npos) << text;
}

// The command runs the engine to its end before it returns, so the wait windows can be observed
// just from inside. The afterPump hooks do that and note what they see in locals, which the checks
// read afterwards.
TEST_F(VectoriseTest, StartRunsTheEngineUnderItsWaitWindowsAndShowsTheCounts) {
  MainWindow& w = Start();
  Load(ThickDrawing(), "scan.bmp");
  std::set<std::string> seen;
  std::string fifth;
  w.RunFrontEnd().afterPump = [&] {
    // The pump also runs while no window is open, hence the test for null.
    if (auto* v = w.RunFrontEnd().Window()) {
      seen.insert(v->windowTitle().toStdString());
      v->Tick();
      // Overwritten at each pump, so the check below sees the last text the field had.
      fifth = v->ItemText(110);
    }
  };
  app_->FrontEnd().afterPump = [&] {
    if (QWidget* p = app_->FrontEnd().PrepareWaitWindow())
      seen.insert(p->windowTitle().toStdString());
  };
  win::PushAnswer(Dialog("CT_VEKTOR", {Click(win::IDOK)}));
  w.Command(shell::kCmdVectorise);
  // Comparing whole sets also fails on a window with an unexpected title.
  EXPECT_EQ(seen, (std::set<std::string>{"Vektorisierung", "Warten"}));
  EXPECT_EQ(fifth, "Arcs");
  // ASSERT and not EXPECT, because the next lines dereference the optional.
  ASSERT_TRUE(app_->State().image.vectorFile);
  EXPECT_EQ(*app_->State().image.vectorFile, app_->State().config.vectorWorkFile);
  auto vaf = vectoriser::ReadVafFile(*app_->State().image.vectorFile);
  ASSERT_TRUE(vaf.ok) << vaf.message;
  EXPECT_FALSE(vaf.document.elements.empty());
  const std::string& status = w.Status().Text();
  // The searched text stops before the element count, which is left open.
  EXPECT_TRUE(status.find("240 x 160  9 kByte  vektorisiert: ") != std::string::npos) << status;
  EXPECT_EQ(app_->State().display.displayMode, 2);
  // The skeleton ran on the image: no stroke is thicker than a pixel or two.
  const raster::RasterImage& image = app_->State().image;
  // These three pixels lie inside the left frame stroke, x 20 to 25, and were all black in the
  // drawing. Row 60 is clear of the corners and the bar, where strokes meet.
  EXPECT_FALSE(image.IsBlack(22, 60) && image.IsBlack(23, 60) && image.IsBlack(24, 60));
}

TEST_F(VectoriseTest, AbbrechenKeepsACompleteFileAndDtpPackingStays) {
  MainWindow& w = Start();
  Load(ThickDrawing(), "scan.bmp");
  w.RunFrontEnd().afterPump = [&] {
    if (auto* v = w.RunFrontEnd().Window()) {
      // The cast gives null for an item that is not a button. The click is repeated at each pump
      // while the window stands.
      if (auto* b = qobject_cast<QAbstractButton*>(v->Item(win::IDCANCEL))) b->click();
      v->Tick();
    }
  };
  // 121 has to come first: the fields 130 and 134 are hidden until DTP is chosen.
  win::PushAnswer(
      Dialog("CT_VEKTOR", {Click(121), Type(130, "2.5"), Type(134, "33"), Click(win::IDOK)}));
  w.Command(shell::kCmdVectorise);
  EXPECT_EQ(Settings().packSegments, 1);
  EXPECT_EQ(Settings().bezierAccuracy, 2.5);
  EXPECT_EQ(Settings().cornerAngle, 33.0);
  // Stopping the run must still leave a named file that the reader accepts as complete.
  ASSERT_TRUE(app_->State().image.vectorFile);
  auto vaf = vectoriser::ReadVafFile(*app_->State().image.vectorFile);
  EXPECT_TRUE(vaf.ok) << vaf.message;
  EXPECT_NE(w.Status().Text().find("vektorisiert: "), std::string::npos);

  // The next opening keeps DTP and its values; packing is never set back.
  w.RunFrontEnd().afterPump = nullptr;
  // With the hook gone nothing presses cancel in this run. 120 goes back to CAD, which clears
  // dtpVectorisation and leaves packSegments at 1.
  win::PushAnswer(Dialog("CT_VEKTOR", {Click(120), Click(win::IDOK)}));
  w.Command(shell::kCmdVectorise);
  EXPECT_EQ(Settings().dtpVectorisation, 0);
  EXPECT_EQ(Settings().packSegments, 1);
  // The streamed part is evaluated just on failure, so Boxes()[0] is not touched when the list is
  // empty.
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

}  // namespace
}  // namespace pixtra::pxtwin

namespace pixtra::pxtwin {
namespace {

int CountPixels(const QImage& store, QRgb colour) {
  int n = 0;
  for (int y = 0; y < store.height(); ++y) {
    // Forcing the alpha byte to FF makes the comparison one of colour alone: 0x00FF0000 and
    // 0xFFFF0000 both count as red.
    for (int x = 0; x < store.width(); ++x) n += (store.pixel(x, y) | 0xFF000000u) == colour;
  }
  return n;
}

constexpr QRgb kRed = 0xFFFF0000u, kBlack = 0xFF000000u, kGrey = 0xFF808080u;

class OverlayTest : public VectoriseTest {
 protected:
  // ASSERT needs a function that returns void, so the steps act on app_ and give nothing back.
  void Vectorised() {
    Load(ThickDrawing(), "scan.bmp");
    win::PushAnswer(Dialog("CT_VEKTOR", {Click(win::IDOK)}));
    app_->Window().Command(shell::kCmdVectorise);
    ASSERT_TRUE(app_->State().image.vectorFile);
  }
  // Paints the whole viewport at once, without waiting for a paint event. The view is fetched anew
  // at each call because a dialog may have rebuilt it, and the result is a reference, so count its
  // pixels before painting again.
  const QImage& Paint() {
    RasterView* v = app_->Window().View();
    v->PaintRect(QRect(QPoint(0, 0), v->viewport()->size()));
    return v->Store();
  }
};

// One long sequence in which each dialog starts from the display state the one before left, so the
// order of the blocks matters. The pixel counts are loose lower bounds, not exact figures.
TEST_F(OverlayTest, BothColourModesAndTheDisplayDialog) {
  MainWindow& w = Start();
  Vectorised();
  const QImage& mode0 = Paint();
  EXPECT_GT(CountPixels(mode0, kRed), 100);
  EXPECT_GT(CountPixels(mode0, kBlack), 20);  // node marks
  EXPECT_GT(CountPixels(mode0, kGrey), 100);  // ink under vectors shows grey

  // "einzeln, mehrfarbig": no node marks; arcs green, Beziers blue.
  win::PushAnswer(Dialog("ANZEIGEN", {Click(121), Click(win::IDOK)}));
  w.Command(shell::kCmdDisplayOptions);
  EXPECT_EQ(app_->State().display.colourMode, 1);
  EXPECT_EQ(app_->State().display.displayMode, 2);
  const QImage& mode1 = Paint();
  EXPECT_EQ(CountPixels(mode1, kBlack), 0);
  // Summed over the three colours, so the test does not depend on how the engine splits the
  // drawing into lines, arcs and Beziers.
  EXPECT_GT(
      CountPixels(mode1, kRed) + CountPixels(mode1, 0xFF0000FFu) + CountPixels(mode1, 0xFF00FF00u),
      100);

  // On request only: the rebuilt view draws nothing; "Zeigen" draws once.
  win::PushAnswer(Dialog("ANZEIGEN", {Click(105), Click(win::IDOK)}));
  w.Command(shell::kCmdDisplayOptions);
  EXPECT_EQ(app_->State().display.displayMode, 0);
  EXPECT_EQ(CountPixels(Paint(), kRed), 0);
  win::PushAnswer(Dialog("ANZEIGEN", {Click(106)}));
  w.Command(shell::kCmdDisplayOptions);
  EXPECT_EQ(app_->State().display.displayMode, 0);  // the view took the 1
  EXPECT_GT(CountPixels(Paint(), kRed), 100);
  // The request was used up by the paint before, so the same call now finds no red.
  EXPECT_EQ(CountPixels(Paint(), kRed), 0);  // scrolling or uncovering: raster alone

  // The colour mode changes at the click even when the dialog is cancelled.
  win::PushAnswer(Dialog("ANZEIGEN", {Click(120), Click(win::IDCANCEL)}));
  w.Command(shell::kCmdDisplayOptions);
  EXPECT_EQ(app_->State().display.colourMode, 0);
  // Raster off: white under the vectors (the grey left is the background).
  const int greyWithRaster = CountPixels(Paint(), kGrey);
  win::PushAnswer(Dialog("ANZEIGEN", {Click(104), Click(107), Click(win::IDOK)}));
  w.Command(shell::kCmdDisplayOptions);
  EXPECT_FALSE(app_->State().display.rasterShown);
  // The background's grey is in both counts, so the drop is what the raster contributed; 500 is a
  // margin.
  EXPECT_LT(CountPixels(Paint(), kGrey), greyWithRaster - 500);
}

TEST_F(OverlayTest, ZoomTwoPutsTheEngineLinesWhereTheMappingSays) {
  MainWindow& w = Start();
  Vectorised();
  DisplaySettings& d = app_->State().display;
  // Mode 1 has no node marks that could cover a line's middle. These values are set before the
  // zoom command because a view copies them when it is made.
  d.colourMode = 1;
  d.arcsShown = d.beziersShown = false;
  win::PushAnswer({"Dialog ZOOM", 106, ""});
  w.Command(shell::kCmdZoom);
  // The mapping used below holds for this zoom alone, so going on with another would be pointless.
  ASSERT_EQ(w.ZoomCode(), 2);
  const QImage& store = Paint();
  auto vaf = vectoriser::ReadVafFile(*app_->State().image.vectorFile);
  ASSERT_TRUE(vaf.ok);
  int checked = 0;
  for (const auto& e : vaf.document.elements) {
    const auto* line = std::get_if<vectoriser::VafLine>(&e);
    if (!line) continue;
    // Zoom 2 from 0,0: X = trunc(2x + 1); the line passes its middle (give or
    // take the pixel a slanted line steps to).
    int x = (2 * line->from.x + 1 + 2 * line->to.x + 1) / 2;
    int y = (2 * line->from.y + 1 + 2 * line->to.y + 1) / 2;
    // Middles outside the store are skipped. The + 1 leaves room for the 3 x 3 search; on the low
    // side a line at 0 already maps to 1.
    if (x + 1 >= store.width() || y + 1 >= store.height()) continue;
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) red |= (store.pixel(x + dx, y + dy) | 0xFF000000u) == kRed;
    }
    EXPECT_TRUE(red) << x << "," << y << " " << *line;
    ++checked;
  }
  // Without this the test would pass if no line had been looked at.
  EXPECT_GT(checked, 4);
}

}  // namespace
}  // namespace pixtra::pxtwin
