#pragma once
// What the vector overlay of the raster view shows; every view keeps its
// own copy, made when the view is made.

#include <cstdint>

namespace pixtra {

struct DisplaySettings {
  int16_t colourMode = 0;
  bool rasterShown = true;
  bool linesShown = true;
  bool beziersShown = true;
  bool arcsShown = true;
  // 0 on request and not requested; 1 once, at the next paint; 2 at every paint.
  int16_t displayMode = 2;
  friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

}  // namespace pixtra
