// The image store: work file, views, full-view scaling, row cache, framing,
// the section choice and the pixel information.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "editor/image_store.h"
#include "editor_rig.h"

namespace pixtra::editor {
namespace {

using test::Rig;

bool Black(const std::vector<uint8_t>& view, int x, int y) {
  return !((view[static_cast<size_t>(y) * 80 + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1);
}

TEST(ImageStore, ImportWritesRawRowsWithWhiteBeyondTheWidth) {
  Rig rig;
  rig.Boot(3);
  ASSERT_TRUE(rig.Image(
      13, 3, [](int x, int y) { return x == y; }, 300));
  const ImageMetrics& m = rig.editor.Store().Metrics();
  EXPECT_EQ(m, (ImageMetrics{13, 3, 2, 300, 300, 85, 85}));
  std::ifstream in(rig.dir / "PXT$$$$1.PXT", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x7F, 0xFF, 0xBF, 0xFF, 0xDF, 0xFF}));
  // The window shows it 1:1, white around.
  const auto& view = rig.editor.Store().WindowView();
  EXPECT_TRUE(Black(view, 2, 2));
  EXPECT_FALSE(Black(view, 3, 2));
  EXPECT_FALSE(Black(view, 20, 20));
}

struct ScaleCase {
  int mode, w, h;
  double s;
  int wf, hf;
};

TEST(ImageStore, BuildFullViewScales) {
  const ScaleCase cases[] = {
      {3, 640, 480, 1.0, 640, 480},
      {3, 1280, 400, 0.5, 640, 200},
      {3, 2480, 3508, 480.0 / 3508, 340, 480},  // A4 at 300 dpi
      {1, 1000, 350, 0.64, 640, 224},
      {4, 700, 700, 348.0 / 700, 348, 348},
      {3, 100, 1000, 0.48, 48, 480},
  };
  for (const ScaleCase& c : cases) {
    Rig rig(c.mode == 4 ? pc::CardKind::Hercules : pc::CardKind::Vga);
    rig.Boot(c.mode);
    // A black frame around the image and a diagonal.
    ASSERT_TRUE(rig.Image(c.w, c.h, [&](int x, int y) {
      return x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1 || x * c.h / c.w == y;
    }));
    ImageStore& st = rig.editor.Store();
    EXPECT_NEAR(st.Scale(), c.s, 1e-9) << c.w << "x" << c.h;
    EXPECT_EQ(st.FullWidth(), c.wf) << c.w << "x" << c.h;
    EXPECT_EQ(st.FullHeight(), c.hf) << c.w << "x" << c.h;
    EXPECT_FALSE(st.FullOutdated());
    const auto& full = st.FullView();
    // The sampled frame: the first row and column are black, the area right
    // of and below the full view white.
    EXPECT_TRUE(Black(full, 0, 0));
    EXPECT_TRUE(Black(full, c.wf / 2, 0));
    EXPECT_TRUE(Black(full, 0, c.hf / 2));
    if (c.wf < 640) {
      EXPECT_FALSE(Black(full, c.wf, 0));
    }
    if (c.hf < 480) {
      EXPECT_FALSE(Black(full, 0, c.hf));
    }
    // Point sampling: a full-view pixel is the pixel at trunc(j / s).
    for (int j = 1; j < c.wf - 1; j += 37) {
      const int i = j * c.hf / c.wf;
      const int sx = static_cast<int>(j * (1.0 / c.s)), sy = static_cast<int>(i * (1.0 / c.s));
      const bool src = sx == 0 || sy == 0 || sx == c.w - 1 || sy == c.h - 1 || sx * c.h / c.w == sy;
      EXPECT_EQ(Black(full, j, i), src) << c.w << "x" << c.h << " at " << j << "," << i;
    }
  }
}

TEST(ImageStore, FullViewOfAnEmptyImageBeeps) {
  Rig rig;
  rig.Boot(3);
  rig.editor.Store().BuildFullView();
  EXPECT_EQ(rig.editor.Store().FullWidth(), 0);
  EXPECT_EQ(rig.pc.speaker.Tones().size(), 1u);
}

TEST(ImageStore, RowCacheReadsAndWritesThroughToTheFile) {
  Rig rig;
  rig.Boot(3);
  // 2000 bytes per row: the cache holds 17 rows at a time.
  ASSERT_TRUE(rig.Image(16000, 100, [](int x, int y) { return x == y; }));
  ImageStore& st = rig.editor.Store();
  const Region all{0, 0, 15999, 99};
  st.CacheReset();
  for (int y = 0; y < 100; ++y) {
    EXPECT_TRUE(st.PixelIsBlack(y, y, all)) << y;
    EXPECT_FALSE(st.PixelIsBlack(y + 1, y, all)) << y;
  }
  EXPECT_FALSE(st.PixelIsBlack(5, 5, Region{6, 0, 100, 99}));  // outside the region
  // Sweep upwards, writing, so the cache moves both ways.
  for (int y = 99; y >= 0; --y) st.SetPixel(y, y, true, all);
  st.SetPixel(7, 3, false, all);
  st.CacheFlush();
  st.CacheReset();
  for (int y = 0; y < 100; ++y) EXPECT_FALSE(st.PixelIsBlack(y, y, all)) << y;
  EXPECT_TRUE(st.PixelIsBlack(7, 3, all));
  st.CacheFlush();
}

// Frames with a script of pointer steps; returns the result.
ImageStore::Framed Frame(Rig& rig, const std::string& script) {
  std::string message;
  EXPECT_TRUE(rig.presenter.AddScript(script, message)) << message;
  return rig.editor.Store().FrameRegion();
}

TEST(ImageStore, FrameRegionInTheWindowView) {
  Rig rig;
  rig.Boot(3);
  ASSERT_TRUE(rig.Image(1000, 1000, [](int, int) { return false; }));
  ImageStore& st = rig.editor.Store();
  st.SetOffset(80, 16);
  st.LoadWindowAtOffset();
  const ImageStore::Framed f = Frame(rig,
                                     "move 150 260\npress left\npolls 4\nrelease\npolls 4\nmove "
                                     "100 200\npolls 4\npress left\npolls 4\nrelease\n");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.region, (Region{180, 216, 230, 276}));
  // The rubber band left no pixel behind: the screen is the window view.
  rig.editor.Mouse().Hide();
  std::vector<uint8_t> screen(80 * 480);
  rig.editor.Driver().ReadScreen(80, 480, screen.data());
  EXPECT_EQ(screen, st.WindowView());
  EXPECT_FALSE(Frame(rig, "polls 4\npress right\npolls 4\nrelease\n").ok);
}

TEST(ImageStore, FrameRegionOnHerculesLeavesNoMarks) {
  Rig rig(pc::CardKind::Hercules);
  rig.Boot(4);
  // A small image: the border lines of its limits are drawn too.
  ASSERT_TRUE(rig.Image(300, 200, [](int x, int y) { return (x + y) % 5 == 0; }));
  ImageStore& st = rig.editor.Store();
  const ImageStore::Framed f = Frame(rig,
                                     "move 10 10\npolls 4\npress left\npolls 4\nrelease\npolls 4\n"
                                     "move 500 400\npolls 4\npress left\npolls 4\nrelease\n");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.region, (Region{10, 10, 299, 199}));  // held inside the image
  // Drawn twice with the inverting pen, the border lines go again.
  rig.editor.Mouse().Hide();
  std::vector<uint8_t> screen(80 * 348);
  rig.editor.Driver().ReadScreen(80, 348, screen.data());
  const std::vector<uint8_t>& view = st.WindowView();
  int differing = 0;
  for (size_t i = 0; i < screen.size(); ++i) differing += screen[i] != view[i];
  // Only the two border lines at x = 300 and y = 200 stay until the caller redraws.
  EXPECT_GT(differing, 0);
  rig.editor.Driver().SetPenMode(2);
  for (int y = 0; y <= 200; ++y) rig.editor.Driver().PutPixel(300 + 40, y);
  for (int x = 0; x <= 300; ++x) rig.editor.Driver().PutPixel(x + 40, 200);
  rig.editor.Driver().ReadScreen(80, 348, screen.data());
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), view.begin()));
}

TEST(ImageStore, FrameRegionInTheFullView) {
  Rig rig;
  rig.Boot(3);
  ASSERT_TRUE(rig.Image(1280, 400, [](int, int) { return false; }));
  ImageStore& st = rig.editor.Store();
  st.SetFullViewMode(true);
  // The second corner on the last full-view column and row reaches the
  // image's last pixel; the pointer is held inside the full view.
  ImageStore::Framed f = Frame(rig,
                               "move 10 20\npolls 4\npress left\npolls 4\nrelease\npolls 4\n"
                               "move 700 300\npolls 4\npress left\npolls 4\nrelease\n");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.region, (Region{20, 40, 1279, 399}));
  f = Frame(rig,
            "move 300 150\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 101 51\npolls "
            "4\npress left\npolls 4\nrelease\n");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.region, (Region{202, 102, 600, 300}));
}

TEST(ImageStore, PlaceFrameMovesAFixedRectangle) {
  Rig rig;
  rig.Boot(3);
  ASSERT_TRUE(rig.Image(800, 600, [](int, int) { return false; }));
  std::string message;
  ASSERT_TRUE(rig.presenter.AddScript(
      "polls 4\nmove 300 100\npolls 4\npress left\npolls 4\nrelease\n", message));
  const ImageStore::Placed p = rig.editor.Store().PlaceFrame(Region{10, 10, 60, 40});
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.x1, 300);
  EXPECT_EQ(p.y1, 100);
}

TEST(ImageStore, ChooseSectionSetsTheWindowOffset) {
  struct Row {
    int w, h;
    std::string script;
    int x0, y0;
  };
  const Row rows[] = {
      // The rightmost section of a 700 pixel wide image: 60 rounded down to 56.
      {700, 480, "polls 4\nmove 639 0\npolls 4\npress left\npolls 4\nrelease\n", 56, 0},
      {2000, 2000, "polls 4\nmove 100 100\npolls 4\npress left\npolls 4\nrelease\n", 416, 416},
      {2000, 2000, "polls 4\nmove 639 479\npolls 4\npress left\npolls 4\nrelease\n", 1360, 1520},
      {2000, 2000, "polls 4\nmove 100 100\npolls 4\npress right\npolls 4\nrelease\n", 0, 0},
      // An image that fits: just a click.
      {640, 480, "click left\n", 0, 0},
  };
  for (const Row& r : rows) {
    Rig rig;
    rig.Boot(3);
    ASSERT_TRUE(rig.Image(r.w, r.h, [](int, int) { return false; }));
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(r.script, message));
    rig.editor.Store().ChooseSection();
    EXPECT_EQ(rig.editor.Store().X0(), r.x0) << r.w << " " << r.script;
    EXPECT_EQ(rig.editor.Store().Y0(), r.y0) << r.w << " " << r.script;
    EXPECT_TRUE(rig.presenter.Exhausted() || r.w == 640);
  }
}

TEST(ImageStore, PixelInformationTakesResolutionsFrom1To3000) {
  struct Row {
    const char* typed;
    uint16_t dpi, pixelWidth;
  };
  const Row rows[] = {
      {"300", 300, 85}, {"0", 150, 170}, {"3001", 150, 170}, {"3000", 3000, 9}, {"1", 1, 25500}};
  for (const Row& r : rows) {
    Rig rig;
    rig.Boot(3);
    ASSERT_TRUE(rig.Image(
        1500, 750, [](int, int) { return false; }, 150));
    std::string message;
    ASSERT_TRUE(rig.presenter.AddScript(
        std::string("polls 4\nkey esc\ntext ") + r.typed + "\nkey enter\nclick left\n", message));
    rig.editor.Store().PixelInformation({"PLAN.DAT", "C:\\TMP\\", "VGA"});
    const ImageMetrics& m = rig.editor.Store().Metrics();
    EXPECT_EQ(m.dpiX, r.dpi) << r.typed;
    EXPECT_EQ(m.pixelWidth, r.pixelWidth) << r.typed;
    EXPECT_EQ(m.dpiY, 150) << r.typed;
    // After Enter the screen was written again with the new value.
    const std::string cm = r.dpi == 300    ? " 13"
                           : r.dpi == 150  ? " 26"
                           : r.dpi == 3000 ? "  1"
                                           : "3825";
    const std::string width = "Bildbreite   =    1500 Pixel ( " + cm + " cm )";
    EXPECT_EQ(rig.TextAt(22, 17, static_cast<int>(width.size())), width);
    EXPECT_EQ(rig.TextAt(22, 29, 19), "Grafikmodus  =  VGA");
  }
}

}  // namespace
}  // namespace pixtra::editor
