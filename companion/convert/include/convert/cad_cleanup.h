#pragma once
// The CAD clean-up of a traced centre-line drawing: what a CAD user would
// otherwise redraw by hand. Closed chains of arcs and short lines that fit
// one circle become one full circle, neighbouring arcs of one circle one
// arc, neighbouring lines on one straight line one line; line ends close to
// another end or to another entity are moved onto it, so T, X and L
// junctions meet exactly; optionally lines near horizontal or vertical are
// made exactly so. Works on the drawing in floating point, whoever filled it.

#include <iosfwd>

#include "convert/drawing.h"

namespace pixtra::convert {

// Tolerances in pixels of the drawing, angles in degrees.
struct CleanupTolerances {
  double circle = 1.5;     // largest distance of a traced point from a merged circle or arc
  double chord = 2.0;      // largest distance of a short line's middle from that circle
  double straight = 1.0;   // largest distance of a merged line's inner vertices from it
  double snap = 2.5;       // ends this close to an end or an entity are moved onto it
  double corner = 4.0;     // lines this short cutting a corner between two lines go
  double joinAngle = 6.0;  // lines meeting at an end within this angle continue each other
  double snapAngle = 0.0;  // lines within this of horizontal or vertical become so; 0: off
  bool arcs = true;        // may build arcs and circles (off when only lines are wanted)
  friend bool operator==(const CleanupTolerances&, const CleanupTolerances&) = default;
};

// The tolerances of a vectorisation preset (1 "sehr genau" .. 5 "stark
// zusammenlegen"; 3 "normal" gives the defaults above, lower presets
// tighter, higher ones wider) at `dpi`: above 300 dpi they grow with the
// resolution, since a scan's wobble and stroke width do; below it they stay.
CleanupTolerances TolerancesFor(int preset, int dpi);

struct CleanupCounts {
  int circles = 0;      // full circles built from several pieces
  int arcsMerged = 0;   // pieces that went into an arc or circle
  int linesMerged = 0;  // lines that went into a longer line
  int endsSnapped = 0;  // ends moved onto another end or entity
  friend bool operator==(const CleanupCounts&, const CleanupCounts&) = default;
};

// Cleans `d` in place. Objects stay objects (two may be joined where one
// line continues the other); coordinates outside the image are kept. A
// drawing with a coordinate that is not finite or beyond 1e9 is left as it is.
CleanupCounts CleanUpCad(Drawing& d, const CleanupTolerances& t);

std::ostream& operator<<(std::ostream& os, const CleanupTolerances& t);

}  // namespace pixtra::convert
