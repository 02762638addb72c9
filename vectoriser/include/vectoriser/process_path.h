#pragma once
// What becomes of one traced centre line: its vertices are chosen
// (simplification), runs of vertices are recognised as curves, and the path is
// written as lines, arcs and Bezier chains.

#include "vectoriser/path_point_table.h"
#include "vectoriser/trace_run.h"

namespace pixtra::vectoriser {

// The whole treatment of one path, written through run.pen. An empty table
// writes nothing.
void ProcessPath(TraceRun& run, PathPointTable& table);

// --- simplification: marks the kept vertices with cr = 1 -------------------

// Every cr 0, the first and the last point 1; then, with opt_critical, the
// direction-change analysis and the rules; always the vertex insertion.
void SimplifyPath(TraceRun& run, PathPointTable& table);

// Dc of every point from the step codes (left turns positive).
void ComputeDirectionChanges(PathPointTable& table);
// pairSum of every point (needs Dc).
void ComputePairSums(PathPointTable& table);
// runSum and runLength of every point (needs Dc).
void ComputeRuns(PathPointTable& table);
// Keeps the critical points of the direction changes, then the gentle bends.
void SelectCriticalPoints(PathPointTable& table);

// The window rules; each leaves paths with too few vertices alone.
void ApplyLongShortLongRule(PixelGeometry& geometry, PathPointTable& table);
void ApplyRule7Smooth(PixelGeometry& geometry, PathPointTable& table);
void ApplyBigSmallBigRule(PixelGeometry& geometry, PathPointTable& table);
// Lengthens both ends by one pixel where the image has ink there.
void PullEndsOntoLine(PixelGeometry& geometry, RasterRowSource& image, PathPointTable& table);

// Whether every table point strictly between vertices a and b stays within
// the corridor of the line a-b (only its positive side is bounded).
bool CorridorTest(PixelGeometry& geometry, const PathPointTable& table, int a, int b);

// Adds vertices until no traced point lies farther than lineCondition from
// the polyline of the vertices.
void InsertVertices(PathPointTable& table, double lineCondition);

// --- curve recognition and output --------------------------------------------

// Marks runs of vertices that turn gently in one direction as curves (cr 2..5).
void RecogniseCurves(PixelGeometry& geometry, const VectoriserOptions& options,
                     PathPointTable& table);
// Drops line vertices of the straight stretches between curves that lie
// within 2 pixels of the stretch's chord.
void CleanStraightStretches(PathPointTable& table);
// Writes the path: lines between line vertices, each curve section as one
// arc or a Bezier chain; paths of more than two points as one object.
void WritePath(TraceRun& run, PathPointTable& table);

}  // namespace pixtra::vectoriser
