#pragma once
// The value sets of the vectorisation dialog: its five presets and the set
// it applies whenever it opens.

#include <string_view>

#include "app/vectorize_settings.h"

namespace pixtra::shell {

constexpr int kFirstPreset = 1;
constexpr int kLastPreset = 5;
constexpr int kDefaultPreset = 3;  // "normal"
constexpr int kIndividualPreset = 6;

// Applies preset 1..5 (radio buttons 110 to 114); curve building, Bezier
// accuracy and corner angle stay. False, and no change, for another number.
bool ApplyPreset(VectorizeSettings& settings, int preset);

// The button text of preset 1..5; empty for another number.
std::string_view PresetName(int preset);

// What opening the dialog sets: "normal" with line smoothing and curve
// building on, "Skelettierung", "Linien und Beziers". Outside DTP mode the
// line condition goes back to 2.0 as well; the DTP values otherwise stay.
void ApplyDialogStartSet(VectorizeSettings& settings);

}  // namespace pixtra::shell
