/*
 * Turns the dialog's choices into vectoriser settings, runs the steps in order and formats the
 * status line for the result. ApplyDialogChoice has to finish before RunStartSequence, which picks
 * the raster operations from the settings.
 */
#include "app/vectorise_start.h"

#include <algorithm>
#include <cstdio>

#include "app/vectorize_presets.h"

namespace pixtra::shell {

void ApplyDialogChoice(VectorizeSettings& s, const VectoriseChoice& choice) {
  ApplyDialogStartSet(s);
  if (choice.mode == VectoriseMode::Dtp) {
    // The field is set to 2.0 only on the change to DTP. If DTP was already on, the start set has
    // left lineCondition alone too, so the earlier value survives unless the choice brings a new
    // one.
    if (!s.dtpVectorisation) {
      s.lineCondition = 2.0;  // switching to DTP shows 2.0 in the field
      s.dtpVectorisation = 1;
    }
    if (choice.bezierAccuracy) s.bezierAccuracy = *choice.bezierAccuracy;
    if (choice.lineCondition) s.lineCondition = *choice.lineCondition;
    if (choice.cornerAngle) s.cornerAngle = *choice.cornerAngle;
    s.packSegments = 1;
    return;
  }
  s.dtpVectorisation = 0;
  // The preset overwrites part of the start set, lineCondition included. With a number out of
  // range it changes nothing and the start set stands.
  ApplyPreset(s, choice.preset);
  if (choice.preTreatment >= kPreNone && choice.preTreatment <= kPreSkeleton) {
    s.preTreatment = choice.preTreatment;
  }
  if (choice.primitives == 1) {
    s.primitives = 1;
    s.curveBuilding = 0;
  } else {
    s.primitives = 2;
    s.curveBuilding = 1;
  }
}

VectoriseOutcome RunStartSequence(const VectorizeSettings& s, VectoriseSteps& steps) {
  VectoriseOutcome out;
  // The call stands left of the && so that a later operation still runs after a failed one, while
  // the result stays false.
  auto op = [&](int n) { out.pretreated = steps.RasterOperation(n) && out.pretreated; };
  if (!s.dtpVectorisation) {
    if (s.preTreatment == kPreContourAndSkeleton) {
      op(kRasterOpContour);
      op(kRasterOpSkeleton);
    } else if (s.preTreatment == kPreSkeleton) {
      op(kRasterOpSkeleton);
    }
  } else {
    op(kRasterOpDilateErode);
    op(kRasterOpThicknessCheck);
  }
  // A failed raster operation does not end the sequence; a failed bitmap write does, because the
  // vectoriser would have no new input.
  out.bitmapWritten = steps.WriteVectoriserBitmap();
  if (!out.bitmapWritten) return out;
  out.ran = steps.RunVectoriser(out.counts);
  return out;
}

std::string FormatVectorisedStatus(const std::string& fileName, long width, long height,
                                   const VectoriseCounts& c, const char* format) {
  // Called twice, first without a buffer to measure the length, then to write. The format must
  // take one string and six longs in this order.
  auto print = [&](char* buf, size_t size) {
    return std::snprintf(buf, size, format, fileName.c_str(), width, height, width * height / 4000,
                         static_cast<long>(c.lineCount), static_cast<long>(c.arcCount),
                         static_cast<long>(c.bezierCount));
  };
  // A negative result from snprintf counts as length 0.
  std::string out(static_cast<size_t>(std::max(0, print(nullptr, 0))), '\0');
  print(out.data(), out.size() + 1);
  return out;
}

}  // namespace pixtra::shell
