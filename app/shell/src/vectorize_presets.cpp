/*
 * Holds the fixed value sets for vectorising and copies them into the settings. A preset changes
 * the tabled fields and the preset number; the dialog's start set also resets preTreatment,
 * primitives and curveBuilding. A caller that wants both must apply the start set first, or it
 * overwrites the preset.
 */
#include "app/vectorize_presets.h"

#include <cstdint>

namespace pixtra::shell {

namespace {

// The rows below are filled by position. Most neighbours share the type int16_t, so a swapped pair
// would still compile.
struct PresetValues {
  const char* name;
  int16_t longShortLong, bigSmallBig, rule7Smoothing, pullOntoLine, onlyBeziers;
  int16_t curveRecognition, lineSmoothing, maxLineAngle, angleShortening, lengthShortening;
  double vParameter;
  int16_t critical;
  double lineCondition;
};

constexpr PresetValues kPresets[] = {
    {"sehr genau, viele Linien", 0, 0, 0, 1, 1, 1, 0, 40, 46, 25, 4.3, 1, 3.0},
    {"genau, ", 0, 0, 0, 0, 1, 1, 1, 45, 46, 25, 4.3, 1, 3.0},
    {"normal", 1, 1, 1, 0, 1, 1, 0, 40, 46, 25, 4.3, 0, 2.0},
    {"reduzierend", 0, 0, 0, 0, 1, 1, 1, 50, 46, 25, 5.0, 0, 2.1},
    {"stark zusammenlegen", 1, 1, 0, 0, 1, 1, 1, 70, 46, 25, 7.0, 0, 2.5},
};

}  // namespace

bool ApplyPreset(VectorizeSettings& s, int preset) {
  // The range test comes before any write, so a refused number leaves the settings untouched. The
  // two limits must match the rows of the table.
  if (preset < kFirstPreset || preset > kLastPreset) return false;
  const PresetValues& p = kPresets[preset - kFirstPreset];
  s.longShortLong = p.longShortLong;
  s.bigSmallBig = p.bigSmallBig;
  s.rule7Smoothing = p.rule7Smoothing;
  s.pullOntoLine = p.pullOntoLine;
  s.onlyBeziers = p.onlyBeziers;
  s.curveRecognition = p.curveRecognition;
  s.lineSmoothing = p.lineSmoothing;
  s.maxLineAngle = p.maxLineAngle;
  s.angleShortening = p.angleShortening;
  s.lengthShortening = p.lengthShortening;
  s.vParameter = p.vParameter;
  s.critical = p.critical;
  s.lineCondition = p.lineCondition;
  s.preset = static_cast<int16_t>(preset);
  return true;
}

// The view points to a string literal and stays valid for the whole run; a number out of range
// gives an empty view.
std::string_view PresetName(int preset) {
  if (preset < kFirstPreset || preset > kLastPreset) return {};
  return kPresets[preset - kFirstPreset].name;
}

// These values are not the same as the table row "normal": lineSmoothing is 1 here and 0 there.
void ApplyDialogStartSet(VectorizeSettings& s) {
  // With DTP on, the present lineCondition is kept; ApplyDialogChoice relies on this.
  if (!s.dtpVectorisation) s.lineCondition = 2.0;
  s.preTreatment = 3;
  s.primitives = 2;
  s.preset = kDefaultPreset;
  s.longShortLong = 1;
  s.bigSmallBig = 1;
  s.rule7Smoothing = 1;
  s.pullOntoLine = 0;
  s.onlyBeziers = 1;
  s.curveRecognition = 1;
  s.curveBuilding = 1;
  s.lineSmoothing = 1;
  s.maxLineAngle = 40;
  s.angleShortening = 46;
  s.lengthShortening = 25;
  s.vParameter = 4.3;
  s.critical = 0;
}

}  // namespace pixtra::shell
