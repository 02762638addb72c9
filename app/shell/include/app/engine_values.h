#pragma once
// The shell's records as the engine takes them for one run.

#include "app/shell_state.h"
#include "app/vectorize_settings.h"
#include "vectoriser/shell_values.h"

namespace pixtra::shell {

inline vectoriser::ShellValues EngineValues(const VectorizeSettings& settings,
                                            const ShellState& state) {
  vectoriser::ShellValues v;
  v.cornerAngle = settings.cornerAngle;
  v.packSegments = settings.packSegments != 0;
  v.hostMode = state.hostMode != 0;
  return v;
}

}  // namespace pixtra::shell
