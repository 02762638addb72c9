// The image editing commands: their passes on small pictures against plain
// pixel-by-pixel expectations, the scratch file taking the work file's place
// only when complete, and the commands driven by a scripted mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "editor/image_edit.h"
#include "editor_rig.h"
#include "picture.h"

namespace pixtra::editor {
namespace {

using test::FromRows;
using test::Load;
using test::Picture;
using test::ReadBack;
using test::Rig;
using test::Show;

Picture Random(int w, int h, unsigned seed, int percent = 40) {
  std::mt19937 g(seed);
  Picture p{w, h, {}};
  for (int i = 0; i < w * h; ++i) p.px.push_back(static_cast<int>(g() % 100) < percent);
  return p;
}

std::vector<uint8_t> Raw(Rig& rig) {
  std::ifstream in(rig.dir / "PXT$$$$1.PXT", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every byte of the work file beyond the width is white, and the file is
// exactly H rows of B bytes.
void ExpectWellFormed(Rig& rig) {
  const ImageMetrics& m = rig.editor.Store().Metrics();
  const std::vector<uint8_t> raw = Raw(rig);
  ASSERT_EQ(raw.size(), static_cast<size_t>(m.height) * m.bytesPerRow);
  EXPECT_EQ(m.bytesPerRow, (m.width + 7) / 8);
  if (m.width % 8 == 0) return;
  const auto beyond = static_cast<uint8_t>(0xFF >> (m.width % 8));
  for (int y = 0; y < m.height; ++y)
    ASSERT_EQ(raw[static_cast<size_t>(y + 1) * m.bytesPerRow - 1] & beyond, beyond) << "row " << y;
}

struct Fixture {
  Rig rig;
  ImageEditing& ed;
  explicit Fixture(const Picture& p) : rig(), ed(rig.editor.Editing()) {
    rig.Boot(3);
    ed.SetScratchFile("C:\\PXT$$$$2.PXT");
    EXPECT_TRUE(Load(rig, p));
  }
  Picture Now() { return ReadBack(rig); }
  bool ScratchLeft() { return std::filesystem::exists(rig.dir / "PXT$$$$2.PXT"); }
};

Picture Map(const Picture& in, int w, int h, const std::function<bool(int, int)>& black) {
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.px.push_back(black(x, y));
  (void)in;
  return p;
}

TEST(ImageEdit, MasksOfRuns) {
  EXPECT_EQ(RunMask(3, 5), 0x1C);
  EXPECT_EQ(RunMask(8, 15), 0xFF);
  EXPECT_EQ(RunMask(17, 17), 0x40);
  EXPECT_EQ(FirstByteMask(11), 0x1F);
  EXPECT_EQ(LastByteMask(11), 0xF0);
  EXPECT_EQ(LastByteMask(15), 0xFF);
  const uint8_t* white = CellPattern(false);
  EXPECT_EQ(white[0], 0);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(white[i], 0x7F);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CellPattern(true)[i], 0);
}

TEST(ImageEdit, InvertTwiceGivesTheImageBack) {
  for (int w : {1, 8, 13, 17, 64}) {
    const Picture in = Random(w, 9, static_cast<unsigned>(w));
    Fixture f(in);
    ASSERT_TRUE(f.ed.InvertPass());
    ExpectWellFormed(f.rig);
    EXPECT_EQ(f.Now(), Map(in, w, 9, [&](int x, int y) { return !in.At(x, y); })) << w;
    ASSERT_TRUE(f.ed.InvertPass());
    EXPECT_EQ(f.Now(), in) << w;
  }
}

TEST(ImageEdit, MirrorsMovePixelsAcross) {
  struct Case {
    int w, h;
  };
  // Whole bytes (even and odd byte counts) and widths in the middle of a
  // byte; one, two and three rows; a tall image swapped in several blocks.
  for (const Case c :
       {Case{16, 1}, Case{24, 2}, Case{13, 3}, Case{8, 7}, Case{1, 4}, Case{4000, 301}}) {
    const Picture in = Random(c.w, c.h, static_cast<unsigned>(c.w * 7 + c.h));
    {
      Fixture f(in);
      ASSERT_TRUE(f.ed.MirrorYPass());
      ExpectWellFormed(f.rig);
      EXPECT_EQ(f.Now(), Map(in, c.w, c.h, [&](int x, int y) { return in.At(c.w - 1 - x, y); }))
          << c.w << "x" << c.h;
    }
    {
      Fixture f(in);
      ASSERT_TRUE(f.ed.MirrorXPass());
      EXPECT_EQ(f.Now(), Map(in, c.w, c.h, [&](int x, int y) { return in.At(x, c.h - 1 - y); }))
          << c.w << "x" << c.h;
    }
  }
}

TEST(ImageEdit, RotateByRightAnglesAndFourTimesBack) {
  {
    const Picture in = Random(100, 50, 3);
    Fixture f(in);
    ASSERT_TRUE(f.ed.RotatePass(90));
    EXPECT_EQ(f.rig.editor.Store().Metrics().width, 50);
    EXPECT_EQ(f.rig.editor.Store().Metrics().height, 100);
    ExpectWellFormed(f.rig);
    // Positive angles turn clockwise: the top row becomes the right column.
    EXPECT_EQ(f.Now(), Map(in, 50, 100, [&](int x, int y) { return in.At(y, 49 - x); }));
    EXPECT_FALSE(f.ScratchLeft());
  }
  for (int angle : {90, -90, 180, 270}) {
    const Picture in = Random(13, 7, static_cast<unsigned>(angle + 400));
    Fixture f(in);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.ed.RotatePass(angle));
    EXPECT_EQ(f.Now(), in) << angle;
    EXPECT_EQ(f.rig.editor.Store().X0(), 0);
    EXPECT_EQ(f.rig.editor.Store().Scale(), 1.0);
  }
}

TEST(ImageEdit, RotateByAnAngleSetsOneTargetPerBlackPixel) {
  const Picture in = Random(41, 23, 9, 30);
  Fixture f(in);
  ASSERT_TRUE(f.ed.RotatePass(30));
  const Turn t = TurnFor(30, 41, 23);
  const ImageMetrics& m = f.rig.editor.Store().Metrics();
  EXPECT_EQ(m.width, t.w);
  EXPECT_EQ(m.height, t.h);
  EXPECT_EQ(t.w, std::lround(40 * std::cos(M_PI / 6) + 22 * std::sin(M_PI / 6)) + 1);
  ExpectWellFormed(f.rig);
  Picture want{m.width, m.height, std::vector<bool>(static_cast<size_t>(m.width) * m.height)};
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x)
      if (in.At(x, y)) {
        long tx = 0, ty = 0;
        t.Apply(x, y, tx, ty);
        want.px[static_cast<size_t>(ty) * m.width + static_cast<size_t>(tx)] = true;
      }
  EXPECT_EQ(f.Now(), want);
}

TEST(ImageEdit, CutOutKeepsTheRegion) {
  const Picture in = Random(20, 12, 5, 50);
  const Region cases[] = {
      {3, 0, 12, 9}, {17, 4, 19, 11}, {9, 2, 9, 2}, {0, 0, 19, 11}, {10, 3, 13, 5}};
  for (const Region& r : cases) {
    Fixture f(in);
    ASSERT_TRUE(f.ed.CutOutPass(r));
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    const ImageMetrics& m = f.rig.editor.Store().Metrics();
    EXPECT_EQ(m.width, w);
    EXPECT_EQ(m.height, h);
    ExpectWellFormed(f.rig);
    EXPECT_EQ(f.Now(), Map(in, w, h, [&](int x, int y) { return in.At(r.x1 + x, r.y1 + y); }))
        << r.x1 << "," << r.y1;
    EXPECT_FALSE(f.ScratchLeft());
  }
  Fixture f(in);
  ASSERT_TRUE(f.ed.CutOutPass({3, 0, 12, 9}));
  EXPECT_EQ(f.rig.editor.Store().Metrics().bytesPerRow, 2);
}

TEST(ImageEdit, RemoveWhitensTheRegionOnly) {
  const Picture in = Random(30, 6, 11, 70);
  for (const Region& r : {Region{2, 1, 5, 3}, Region{3, 0, 26, 5}, Region{8, 2, 15, 2}}) {
    Fixture f(in);
    ASSERT_TRUE(f.ed.RemovePass(r));
    EXPECT_EQ(f.Now(), Map(in, 30, 6, [&](int x, int y) {
                bool inside = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
                return !inside && in.At(x, y);
              }));
  }
}

TEST(ImageEdit, MoveAndCopyRegions) {
  const Picture in = Random(40, 20, 13, 50);
  struct Case {
    Region r;
    int tx, ty;
    bool move;
  };
  const Case cases[] = {
      {{5, 3, 17, 9}, 8, 3, true},     // three pixels to the right, overlapping itself
      {{5, 3, 17, 9}, 2, 1, true},     // up and left, overlapping
      {{0, 0, 9, 4}, 33, 17, false},   // partly outside the image
      {{12, 5, 12, 5}, 3, 3, false},   // one pixel
      {{8, 0, 23, 19}, 16, 0, false},  // whole bytes onto whole bytes
  };
  for (const Case& c : cases) {
    Fixture f(in);
    ASSERT_TRUE(f.ed.MoveOrCopyPass(c.r, c.tx, c.ty, c.move));
    const Region& r = c.r;
    const Picture want = Map(in, 40, 20, [&](int x, int y) {
      const int sx = x - c.tx + r.x1, sy = y - c.ty + r.y1;
      if (sx >= r.x1 && sx <= r.x2 && sy >= r.y1 && sy <= r.y2) return in.At(sx, sy);
      if (c.move && x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) return false;
      return in.At(x, y);
    });
    EXPECT_EQ(Show(f.Now()), Show(want)) << c.tx << "," << c.ty;
  }
}

TEST(ImageEdit, ZoomScalesTheRegion) {
  const Picture in = Random(150, 40, 17, 50);
  for (double factor : {2.0, 0.5, 1.37}) {
    Fixture f(in);
    const Region r{20, 5, 119, 30};
    ASSERT_TRUE(f.ed.ZoomPass(r, factor));
    const long w = std::lround(99 * factor), h = std::lround(25 * factor);
    const ImageMetrics& m = f.rig.editor.Store().Metrics();
    EXPECT_EQ(m.width, w);
    EXPECT_EQ(m.height, h);
    ExpectWellFormed(f.rig);
    std::vector<int> cols;
    double sum = 0;
    for (long j = 0; j < w; ++j, sum += 1 / factor)
      cols.push_back(static_cast<int>(std::lround(sum)));
    std::vector<int> rows;
    sum = 0;
    for (long i = 0; i < h; ++i, sum += 1 / factor)
      rows.push_back(static_cast<int>(std::lround(sum)));
    const Picture want = Map(in, static_cast<int>(w), static_cast<int>(h), [&](int x, int y) {
      const int sx = r.x1 + cols[static_cast<size_t>(x)], sy = r.y1 + rows[static_cast<size_t>(y)];
      return sx <= r.x2 && sy <= r.y2 && in.At(sx, sy);
    });
    EXPECT_EQ(f.Now(), want) << factor;
  }
  Fixture f(in);
  ASSERT_TRUE(f.ed.ZoomPass({0, 0, 99, 9}, 2.0));
  EXPECT_EQ(f.rig.editor.Store().Metrics().width, 198);
}

TEST(ImageEdit, AFailedScratchLeavesTheImage) {
  const Picture in = Random(30, 10, 19, 50);
  Fixture f(in);
  // The scratch file cannot be created: a directory stands in its way.
  std::filesystem::create_directory(f.rig.dir / "PXT$$$$2.PXT");
  EXPECT_FALSE(f.ed.RotatePass(90));
  EXPECT_FALSE(f.ed.CutOutPass({1, 1, 5, 5}));
  EXPECT_FALSE(f.ed.ZoomPass({1, 1, 5, 5}, 2.0));
  EXPECT_EQ(f.Now(), in);
  EXPECT_EQ(f.rig.editor.Store().Metrics().width, 30);
  // A result too large for 16-bit sizes is refused before anything is written.
  std::filesystem::remove(f.rig.dir / "PXT$$$$2.PXT");
  EXPECT_FALSE(f.ed.ZoomPass({0, 0, 29, 9}, 10000.0));
  EXPECT_EQ(f.Now(), in);
  EXPECT_FALSE(f.ScratchLeft());
}

// Commands from the command bar, with the mouse and keys scripted.
void Script(Rig& rig, const std::string& s) {
  std::string message;
  ASSERT_TRUE(rig.presenter.AddScript(s, message)) << message;
}

const char* kFrame2to9 =
    "move 2 2\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 9 9\npolls 4\n"
    "press left\npolls 4\nrelease\npolls 4\n";

TEST(ImageEdit, CommandsFromTheBar) {
  const Picture in = Random(64, 32, 23, 50);
  {
    Fixture f(in);
    f.rig.editor.Dispatch(1);
    EXPECT_EQ(f.Now(), Map(in, 64, 32, [&](int x, int y) { return !in.At(x, y); }));
    EXPECT_TRUE(f.rig.editor.Store().FullOutdated());
  }
  {
    // Rotation: the angle typed into its field.
    Fixture f(in);
    f.rig.pc.keyboard.HostKey(pc::CharacterKey('\b'));
    for (char c : std::string("90\r")) f.rig.pc.keyboard.HostKey(pc::CharacterKey(c));
    f.rig.editor.Dispatch(24);
    EXPECT_EQ(f.rig.editor.State().rotationAngle, 90);
    EXPECT_EQ(f.rig.editor.Store().Metrics().width, 32);
    EXPECT_EQ(f.Now(), Map(in, 32, 64, [&](int x, int y) { return in.At(y, 31 - x); }));
  }
  {
    // 0 is not an angle: asked again with 1, then cancelled by the right button.
    Fixture f(in);
    for (char c : std::string("\b0\r")) f.rig.pc.keyboard.HostKey(pc::CharacterKey(c));
    Script(f.rig, "polls 30\npress right\npolls 4\nrelease\n");
    f.rig.editor.Dispatch(24);
    EXPECT_EQ(f.rig.editor.State().rotationAngle, 1);
    EXPECT_EQ(f.Now(), in);
  }
  {
    Fixture f(in);
    Script(f.rig, kFrame2to9);
    f.rig.editor.Dispatch(6);
    EXPECT_EQ(f.Now(), Map(in, 8, 8, [&](int x, int y) { return in.At(x + 2, y + 2); }));
  }
  {
    // Zoom: the pointer moved right by 200 raises the factor by 1.00.
    Fixture f(in);
    Script(f.rig, std::string(kFrame2to9) +
                      "polls 4\nmove 520 200\npolls 4\npress left\npolls 4\nrelease\n");
    f.rig.editor.Dispatch(12);
    EXPECT_EQ(f.rig.editor.Store().Metrics().width, 14);
  }
  {
    // Remove two regions, then cancel.
    Fixture f(in);
    Script(f.rig,
           std::string(kFrame2to9) +
               "move 20 20\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 30 25\n"
               "polls 4\npress left\npolls 4\nrelease\npolls 4\npress right\npolls 4\nrelease\n");
    f.rig.editor.Dispatch(7);
    EXPECT_EQ(f.Now(), Map(in, 64, 32, [&](int x, int y) {
                return !(x >= 2 && x <= 9 && y >= 2 && y <= 9) &&
                       !(x >= 20 && x <= 30 && y >= 20 && y <= 25) && in.At(x, y);
              }));
  }
  {
    // Copy a region 10 pixels to the right, then cancel.
    Fixture f(in);
    Script(f.rig, std::string(kFrame2to9) +
                      "move 12 2\npolls 4\npress left\npolls 4\nrelease\npolls 4\npress right\n"
                      "polls 4\nrelease\n");
    f.rig.editor.Dispatch(9);
    EXPECT_EQ(f.Now(), Map(in, 64, 32, [&](int x, int y) {
                if (x >= 12 && x <= 19 && y >= 2 && y <= 9) return in.At(x - 10, y);
                return in.At(x, y);
              }));
  }
}

TEST(ImageEdit, PixelEditorStrokes) {
  // A black bar in a white image; the window at (0, 0).
  const Picture in = FromRows({"..........", "..........", "..######..", ".........."});
  Fixture f(in);
  std::vector<uint8_t> shown;
  // Place the area at its first position; a stroke from cell (1, 1) over
  // (2, 1) to (3, 1) paints black (the first cell was white); a press on the
  // black cell (4, 2) paints white; the right button leaves the area, a
  // second one ends the editor.
  Script(f.rig,
         "move 0 0\npolls 4\npress left\npolls 4\nrelease\npolls 4\n"
         "move 12 12\npolls 4\npress left\npolls 4\nmove 20 13\npolls 4\nmove 30 14\npolls 4\n"
         "release\npolls 4\nmove 36 20\npolls 4\npress left\npolls 4\nrelease\npolls 4\n");
  f.rig.presenter.Call([&] {
    f.rig.editor.Mouse().Hide();
    shown.resize(80 * 480);
    f.rig.editor.Driver().ReadScreen(80, 480, shown.data());
    f.rig.editor.Mouse().Show();
  });
  Script(f.rig, "press right\npolls 4\nrelease\npolls 4\npress right\npolls 4\nrelease\n");
  f.rig.editor.Dispatch(26);
  EXPECT_EQ(Show(f.Now()),
            Show(FromRows({"..........", ".###......", "..##.###..", ".........."})));
  EXPECT_TRUE(f.rig.editor.Store().FullOutdated());
  ASSERT_FALSE(shown.empty());
  // Cells on the screen: (1, 1) black, (0, 0) white with its grid lines,
  // the black border right of the image's ten columns.
  auto cell = [&](int j, int i, int r) { return shown[static_cast<size_t>(8 * i + r) * 80 + j]; };
  for (int r = 0; r < 8; ++r) EXPECT_EQ(cell(1, 1, r), 0) << r;
  EXPECT_EQ(cell(0, 0, 0), 0);
  EXPECT_EQ(cell(0, 0, 3), 0x7F);
  EXPECT_EQ(cell(4, 2, 3), 0x7F);  // painted white
  EXPECT_EQ(cell(10, 0, 5), 0x7F);
  EXPECT_EQ(shown[static_cast<size_t>(32) * 80 + 3], 0);  // lower border under row 3
}

TEST(ImageEdit, NotEnoughMemoryForALargeRegion) {
  Fixture f(Random(2000, 300, 29, 5));
  std::string notice;
  // The whole image framed in the full view, 250 bytes × 300 rows: the
  // message, a click, then the next frame is cancelled.
  f.rig.editor.Store().SetFullViewMode(true);
  Script(f.rig,
         "move 0 0\npolls 4\npress left\npolls 4\nrelease\npolls 4\nmove 639 199\npolls 4\n"
         "press left\npolls 4\nrelease\npolls 20\n");
  f.rig.presenter.Call([&] { notice = f.rig.TextAt(28, 22, 24); });
  Script(f.rig, "click left\npolls 4\npress right\npolls 4\nrelease\n");
  f.rig.editor.Dispatch(8);
  EXPECT_EQ(notice, "Nicht genug Speicher ...");
  // 200 bytes × 200 rows (40000 bytes) is refused by the pass too, and left alone.
  Fixture g(Random(1600, 200, 31, 5));
  EXPECT_FALSE(g.ed.MoveOrCopyPass({0, 0, 1599, 199}, 8, 0, true));
  EXPECT_TRUE(g.ed.MoveOrCopyPass({0, 0, 1599, 20}, 8, 0, true));
}

}  // namespace
}  // namespace pixtra::editor
