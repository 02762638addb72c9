#pragma once
// Fits one circular arc through a run of traced points, for the arc record.

#include <optional>

#include "vectoriser/bezier_fit.h"
#include "vectoriser/vaf_records.h"

namespace pixtra::vectoriser {

// The least-squares circle through buffer.points[0 .. count-1], accepted when
// every point lies within 1.3 pixels of it and the mean deviation is at most
// 1.0; nothing otherwise (also when the circle does not fit the record's
// 16-bit fields). Start and end are the first and last point; both radius
// fields hold the rounded radius; angles in tenths of a degree, counterclockwise
// on the screen from angle1 to angle2, 0 .. 3600 for a full circle.
std::optional<VafArc> FitArc(const OutlinePointBuffer& buffer);
// The arc FitArc accepts, from the unrounded circle: real centre and radius,
// angles in degrees measured from that centre, start and end unrounded.
std::optional<RealArc> FitArcPrecise(const OutlinePointBuffer& buffer);

}  // namespace pixtra::vectoriser
