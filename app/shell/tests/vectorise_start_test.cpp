/*
 * Checks how the vectorising start turns dialog choices into settings and settings into an ordered
 * run of steps. ApplyDialogChoice edits a settings object in place, so the tests call it
 * repeatedly on one object to see which values survive from one dialog to the next.
 * RunStartSequence then reads the settings and drives a fake set of steps that logs each call as a
 * number. The last test checks the status line built from the image size and the resulting counts.
 */
#include "app/vectorise_start.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pixtra;
using namespace pixtra::shell;

namespace {

// Raster operations are logged under their own number, the bitmap as 100 and the engine as 200, so
// one vector shows the whole order.
class RecordingSteps : public VectoriseSteps {
 public:
  bool RasterOperation(int op) override {
    calls.push_back(op);
    return op != failingOp;
  }
  bool WriteVectoriserBitmap() override {
    calls.push_back(100);
    return bitmapOk;
  }
  bool RunVectoriser(VectoriseCounts& counts) override {
    calls.push_back(200);
    counts = {5, 6, 7};
    return true;
  }
  std::vector<int> calls;
  bool bitmapOk = true;
  // No operation has the number -1, so by default none fails.
  int failingOp = -1;
};

TEST(StartSequence, RunsThePreTreatmentOfTheModeThenBitmapAndEngine) {
  struct Row {
    int16_t dtp;
    int16_t pre;
    std::vector<int> calls;
  };
  // With dtpVectorisation on, operations 4 and 9 run whatever preTreatment says; with it off,
  // preTreatment alone picks the operations.
  const Row rows[] = {
      {0, kPreNone, {100, 200}},           {0, kPreContourAndSkeleton, {7, 8, 100, 200}},
      {0, kPreSkeleton, {8, 100, 200}},    {1, kPreNone, {4, 9, 100, 200}},
      {1, kPreSkeleton, {4, 9, 100, 200}},
  };
  for (const Row& r : rows) {
    VectorizeSettings s;
    s.dtpVectorisation = r.dtp;
    s.preTreatment = r.pre;
    RecordingSteps steps;
    VectoriseOutcome out = RunStartSequence(s, steps);
    EXPECT_EQ(steps.calls, r.calls) << r.dtp << " " << r.pre;
    EXPECT_TRUE(out.ran && out.bitmapWritten && out.pretreated);
    EXPECT_EQ(out.counts.arcCount, 6);
  }
}

// A failed raster operation only clears pretreated and the sequence goes on, whereas a failed
// bitmap stops it before the engine, so 200 is missing from the log.
TEST(StartSequence, FailedBitmapEndsItAndFailedOperationsAreReported) {
  VectorizeSettings s;
  s.preTreatment = kPreContourAndSkeleton;
  RecordingSteps steps;
  steps.bitmapOk = false;
  steps.failingOp = kRasterOpContour;
  VectoriseOutcome out = RunStartSequence(s, steps);
  EXPECT_EQ(steps.calls, (std::vector<int>{7, 8, 100}));
  EXPECT_FALSE(out.bitmapWritten);
  EXPECT_FALSE(out.pretreated);
  EXPECT_FALSE(out.ran);
}

TEST(DialogChoice, CadAppliesPresetPreTreatmentAndPrimitives) {
  VectorizeSettings s;
  s.dtpVectorisation = 1;
  s.lineCondition = 7;
  // Preset 5 replaces the line condition of 7 by 2.5, and primitives 1 switches curve building
  // off.
  ApplyDialogChoice(s, {VectoriseMode::Cad, 5, kPreNone, 1, {}, {}, {}});
  EXPECT_EQ(s.dtpVectorisation, 0);
  EXPECT_EQ(s.preset, 5);
  EXPECT_EQ(s.maxLineAngle, 70);
  EXPECT_DOUBLE_EQ(s.lineCondition, 2.5);
  EXPECT_EQ(s.preTreatment, kPreNone);
  EXPECT_EQ(s.primitives, 1);
  EXPECT_EQ(s.curveBuilding, 0);
  EXPECT_EQ(s.packSegments, 0);

  ApplyDialogChoice(s, VectoriseChoice{});  // the dialog as it opens
  EXPECT_EQ(s.preset, 3);
  EXPECT_EQ(s.lineSmoothing, 0);  // the "normal" button turns it off again
  EXPECT_EQ(s.curveBuilding, 1);
  EXPECT_EQ(s.preTreatment, kPreSkeleton);
}

TEST(DialogChoice, DtpResetsLineConditionOnSwitchingAndSetsPacking) {
  VectorizeSettings s;
  s.lineCondition = 3.3;
  s.bezierAccuracy = 1.25;
  // The empty values leave their settings alone, so the accuracy stays at 1.25; the line condition
  // still becomes 2.0 because the mode changes here.
  ApplyDialogChoice(s, {VectoriseMode::Dtp, 1, kPreNone, 1, {}, {}, 25.0});
  EXPECT_EQ(s.dtpVectorisation, 1);
  EXPECT_DOUBLE_EQ(s.lineCondition, 2.0);
  EXPECT_DOUBLE_EQ(s.bezierAccuracy, 1.25);
  EXPECT_DOUBLE_EQ(s.cornerAngle, 25.0);
  EXPECT_EQ(s.packSegments, 1);
  EXPECT_EQ(s.preset, 3);  // hidden in DTP mode: the start set stays
  EXPECT_EQ(s.primitives, 2);

  // Staying in DTP mode keeps an edited line condition.
  ApplyDialogChoice(s, {VectoriseMode::Dtp, 3, kPreSkeleton, 2, {}, 2.75, {}});
  ApplyDialogChoice(s, {VectoriseMode::Dtp, 3, kPreSkeleton, 2, {}, {}, {}});
  EXPECT_DOUBLE_EQ(s.lineCondition, 2.75);
  ApplyDialogChoice(s, VectoriseChoice{});
  EXPECT_EQ(s.packSegments, 1);  // nothing sets it back
}

// The size agrees with two bits per pixel: 2480 pixels take 620 bytes, times 3508 rows is 2174960
// bytes, divided by 1000 and cut to 2174. A single pixel therefore shows 0 kByte.
TEST(StatusText, ShowsSizeAndCounts) {
  EXPECT_EQ(
      FormatVectorisedStatus("plan.bmp", 2480, 3508, {120, 7, 33}),
      "File: plan.bmp  2480 x 3508  2174 kByte  vektorisiert: 120 Vektoren 7 Arcs 33 Beziers");
  const std::string longName(600, 'x');  // no fixed buffer cuts it off
  EXPECT_EQ(FormatVectorisedStatus(longName, 1, 1, {}),
            "File: " + longName + "  1 x 1  0 kByte  vektorisiert: 0 Vektoren 0 Arcs 0 Beziers");
}

}  // namespace
