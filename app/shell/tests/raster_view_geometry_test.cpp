#include "app/raster_view_geometry.h"

#include <gtest/gtest.h>

namespace pixtra::shell {
namespace {

TEST(RasterViewGeometry, ZoomCodesScaleAndStep) {
  struct Case {
    int16_t code;
    ViewScale scale;
  } cases[] = {{-4, {25, 12, 1}},  {-3, {33, 16, 1}},   {-2, {50, 25, 1}},
               {0, {101, 50, 1}},  {1, {101, 50, 1}},   {2, {202, 100, 2}},
               {3, {303, 150, 3}}, {128, {101, 50, 1}}, {-102, {101, 50, 1}}};
  for (const Case& c : cases) EXPECT_EQ(ScaleForZoom(c.code, 101, 50), c.scale) << c.code;
}

TEST(RasterViewGeometry, ScrollBarsAndRanges) {
  ViewScale s = ScaleForZoom(2, 100, 50);  // 200 x 100
  EXPECT_EQ(ScrollRangeFor(s, 150, 120), (ScrollRange{50, 0}));
  EXPECT_EQ(ScrollRangeFor(s, 300, 60), (ScrollRange{0, 40}));
  struct Case {
    int w, h;
    ScrollBars bars;
  } cases[] = {{300, 200, {false, false}},
               {150, 200, {true, false}},
               {150, 110, {true, true}},
               {300, 80, {false, true}},
               {210, 80, {true, true}}};
  for (const Case& c : cases)
    EXPECT_EQ(ScrollBarsFor(2, c.w, c.h, s, 16, 16), c.bars) << c.w << "x" << c.h;
  EXPECT_EQ(ScrollBarsFor(kZoomFill, 10, 10, s, 16, 16), (ScrollBars{false, false}));
}

TEST(RasterViewGeometry, FillModeTargetAndMapping) {
  PaintBlit b = PlanPaint(kZoomFill, 2000, 1000, 500, 400, 0, 0, 0, 0, 500, 400);
  EXPECT_EQ(b.target, (Rect{0, 0, 500, 250}));
  EXPECT_EQ(b.source, (Rect{0, 0, 2000, 1000}));
  ASSERT_TRUE(b.fillFactor);
  EXPECT_EQ(*b.fillFactor, 4.0);
  ViewMapping m{kZoomFill, 2000, 1000, ScaleForZoom(kZoomFill, 2000, 1000), 4.0, 0, 0};
  EXPECT_EQ(WindowToImage(m, 10, 10), (ImagePoint{40, 40}));
  // A tall image fills the height.
  FillTarget t = FillTargetFor(1000, 4000, 500, 400);
  EXPECT_EQ(t.factor, 10.0);
  EXPECT_EQ(t.width, 100);
  EXPECT_EQ(t.height, 400);
}

TEST(RasterViewGeometry, PaintRectanglesPerZoomCode) {
  struct Case {
    int16_t code;
    int32_t scrollX, scrollY;
    int l, t, r, b;
    Rect source, target;
  } cases[] = {
      // 1:1 at the scroll position; the right end stops at the image's last pixel.
      {0, 30, 40, 0, 0, 100, 50, {30, 40, 102, 52}, {0, 0, 102, 52}},
      {0, 0, 0, 0, 0, 500, 500, {0, 0, 300, 200}, {0, 0, 300, 200}},
      // Reduced by 2: the source is twice the target.
      {-2, 0, 0, 10, 10, 60, 40, {20, 20, 104, 64}, {10, 10, 52, 32}},
      // Doubled: whole source pixels only.
      {2, 4, 0, 0, 0, 99, 99, {2, 0, 50, 50}, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    PaintBlit b = PlanPaint(c.code, 300, 200, 500, 500, c.scrollX, c.scrollY, c.l, c.t, c.r, c.b);
    EXPECT_EQ(b.source, c.source) << c.code;
    EXPECT_EQ(b.target, c.target) << c.code;
    EXPECT_FALSE(b.fillFactor);
  }
}

TEST(RasterViewGeometry, WindowPointsAndSelections) {
  ViewMapping doubled{2, 100, 50, ScaleForZoom(2, 100, 50), 1, 20, 0};
  EXPECT_EQ(WindowToImage(doubled, 10, 10), (ImagePoint{15, 5}));
  EXPECT_EQ(WindowToImage(doubled, 300, 10), (ImagePoint{-1, 5}));
  EXPECT_EQ(WindowToImage(doubled, 10, 100), (ImagePoint{15, -1}));

  ViewMapping normal{0, 100, 50, ScaleForZoom(0, 100, 50), 1, 0, 0};
  EXPECT_EQ(SelectionToImage(normal, 10, 5, 30, 25), (ImageRect{10, 5, 29, 24}));
  // Corner on the left edge: x2 = -1, which the unsigned test turns into the last column.
  EXPECT_EQ(SelectionToImage(normal, 10, 5, 0, 25), (ImageRect{10, 5, 99, 24}));
  // Past the image: pulled back to its last pixel.
  EXPECT_EQ(SelectionToImage(normal, 10, 5, 500, 500), (ImageRect{10, 5, 99, 49}));
  // Dragged up and left: x2 < x1, y2 < y1 are kept for the command to refuse.
  EXPECT_EQ(SelectionToImage(normal, 30, 25, 10, 5), (ImageRect{30, 25, 9, 4}));
  ViewMapping fill{kZoomFill, 2000, 1000, ScaleForZoom(kZoomFill, 2000, 1000), 4.0, 0, 0};
  EXPECT_EQ(SelectionToImage(fill, 10, 10, 20, 30), (ImageRect{40, 40, 80, 120}));

  int w = 100, h = 60;
  PlaceSizeInWindow(ViewMapping{-3, 0, 0, {}, 1, 0, 0}, w, h);
  EXPECT_EQ(w, 33);
  EXPECT_EQ(h, 20);
  w = 100, h = 60;
  PlaceSizeInWindow(fill, w, h);
  EXPECT_EQ(w, 25);
  EXPECT_EQ(h, 15);
}

}  // namespace
}  // namespace pixtra::shell
