// Grey to black and white, and straightening: against drawings whose ink we
// know.

#include "raster/binarise.h"

#include <gtest/gtest.h>

#include "import_fixtures.h"

namespace pixtra::raster {
namespace {

using testing::DescWithBits;
using testing::DifferentPixels;
using testing::Drawing;
using testing::GreyOf;
using testing::ImageOf;

TEST(OtsuTest, SplitsTwoNoisyLevelsBetweenThem) {
  const RasterImage drawing = Drawing(240, 160);
  const GreyImage grey = GreyOf(drawing, 60, 200, 30);
  const int t = OtsuThreshold(HistogramOf(grey));
  EXPECT_GT(t, 90);
  EXPECT_LE(t, 170);
  RasterDesc desc;
  ASSERT_TRUE(ThresholdGlobal(grey, t, desc));
  EXPECT_EQ(DifferentPixels(ImageOf(std::move(desc)), drawing), 0);
}

TEST(TwoLevelTest, KeepsAtMostTwoLevelsExactly) {
  struct Case {
    std::vector<int> levels;
    int expected;
  };
  const Case cases[] = {
      {{}, 128},            // empty picture
      {{40}, 256},          // one dark level: all ink
      {{200}, 0},           // one light level: all paper
      {{30, 220}, 220},     // the darker one is ink
      {{200, 201}, 201},    // however close
      {{0, 128, 255}, -1},  // three levels: a real threshold is needed
  };
  for (const Case& c : cases) {
    GreyHistogram h{};
    for (int level : c.levels) h[level] = 10;
    EXPECT_EQ(TwoLevelThreshold(h), c.expected) << c.levels.size() << " levels";
  }
}

// Paper from 250 on the left to 110 on the right, ink 40 % of the paper's
// brightness: one threshold for the page loses the lines on one side or
// blackens the paper on the other.
TEST(AdaptiveTest, KeepsEveryLineUnderAShadingGradient) {
  const RasterImage drawing = Drawing(600, 300, 2);
  GreyImage grey = GreyOf(drawing, 0, 255);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      const double paper = 250.0 - 140.0 * x / grey.width;
      grey.Row(y)[x] = static_cast<uint8_t>(drawing.IsBlack(x, y) ? 0.4 * paper : paper);
    }
  }
  RasterDesc desc;
  ASSERT_TRUE(ThresholdAdaptive(grey, 25, desc));
  const RasterImage result = ImageOf(std::move(desc));
  int64_t inkLost = 0, paperLost = 0, ink = 0;
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      if (drawing.IsBlack(x, y)) {
        ++ink;
        inkLost += !result.IsBlack(x, y);
      } else {
        paperLost += result.IsBlack(x, y);
      }
    }
  }
  EXPECT_EQ(inkLost, 0) << "of " << ink << " ink pixels";
  EXPECT_LT(paperLost, ink / 100) << "paper pixels made black";

  // The global threshold fails on the same page, which is why the test is
  // worth having.
  RasterDesc global;
  ASSERT_TRUE(ThresholdGlobal(grey, OtsuThreshold(HistogramOf(grey)), global));
  EXPECT_GT(DifferentPixels(ImageOf(std::move(global)), drawing), ink / 10);
}

TEST(AdaptiveTest, FilledAreasWiderThanTheWindowStayInk) {
  RasterImage block;
  CreateBlankImage(block, 200, 200);
  for (int y = 40; y < 160; ++y) {
    for (int x = 40; x < 160; ++x) block.SetPixel(x, y, true);
  }
  RasterDesc desc;
  ASSERT_TRUE(ThresholdAdaptive(GreyOf(block, 30, 230, 5), 10, desc));
  EXPECT_EQ(DifferentPixels(ImageOf(std::move(desc)), block), 0);
}

TEST(DeskewTest, FindsTheAngleADrawingWasTurnedBy) {
  for (double degrees : {2.0, -2.0, 0.0, 4.5, -0.7}) {
    EXPECT_NEAR(FindSkewDegrees(DescWithBits(Drawing(800, 560, 3, degrees))), degrees, 0.1)
        << degrees;
  }
}

TEST(DeskewTest, TurningBackGivesTheUprightDrawing) {
  const RasterImage upright = Drawing(800, 560, 3);
  RasterDesc desc = DescWithBits(Drawing(800, 560, 3, 2.0));
  ASSERT_TRUE(RotateImage(desc, FindSkewDegrees(desc)));
  // Only the edges of the strokes may move by the rounding of a pixel.
  const int64_t ink = [&] {
    int64_t n = 0;
    for (int y = 0; y < upright.Height(); ++y) {
      for (int x = 0; x < upright.Width(); ++x) n += upright.IsBlack(x, y);
    }
    return n;
  }();
  EXPECT_LT(DifferentPixels(ImageOf(std::move(desc)), upright), ink / 4);
  EXPECT_EQ(FindSkewDegrees(DescWithBits(upright)), 0.0);

  // A grey scan is turned before its threshold: its edges come from the grey.
  GreyImage grey = GreyOf(Drawing(800, 560, 3, 2.0), 30, 230);
  RasterDesc first;
  ASSERT_TRUE(ThresholdGlobal(grey, 128, first));
  ASSERT_TRUE(RotateGrey(grey, FindSkewDegrees(first)));
  RasterDesc straight;
  ASSERT_TRUE(ThresholdGlobal(grey, 128, straight));
  EXPECT_LT(DifferentPixels(ImageOf(std::move(straight)), upright), ink / 4);
}

}  // namespace
}  // namespace pixtra::raster
