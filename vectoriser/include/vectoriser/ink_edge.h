#pragma once
// Outline points moved from the centres of the boundary pixels onto the edge
// of the ink, for output that is not bound to whole pixels.

#include <vector>

#include "vectoriser/geometry_sink.h"
#include "vectoriser/outline_tracer.h"

namespace pixtra::vectoriser {

// `outline` is a closed walk over boundary pixel centres (the last point is
// followed by the first), the background on its left for an outer boundary
// and on its right for a hole's. Every point moves outward, towards the
// background, along the local normal: by half a pixel measured along the
// nearer axis (so a digital straight edge of any slope ends up where the
// pixel squares' edge lies on average); at a corner onto the meeting point of
// both sides' edges, at a spike's tip half a pixel beyond it. A walk of one
// or two pixels becomes the box round them.
std::vector<FitPoint> PointsOnInkEdge(const std::vector<FitPoint>& outline, OutlineSide side);

namespace detail {
// The same, worked out point by point without the table of pixel steps that
// PointsOnInkEdge looks shifts up in; the tests hold both to identical
// results.
std::vector<FitPoint> PointsOnInkEdgeReference(const std::vector<FitPoint>& outline,
                                               OutlineSide side);
}  // namespace detail

}  // namespace pixtra::vectoriser
