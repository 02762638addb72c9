#include "convert/drawing_sink.h"

namespace pixtra::convert {

Point DrawingSink::ToPoint(vectoriser::FitPoint p) const { return {p.x + shift_, p.y + shift_}; }

void DrawingSink::StartDrawing(const vectoriser::DrawingFrame& frame) {
  drawing_ = Drawing{};
  counters_ = {};
  inObject_ = false;
  drawing_.width = frame.width;
  drawing_.height = frame.height;
  outlines_ = frame.outlines;
  // The engine puts the centre of pixel (i, j) at (i, j). Outlines are the
  // edges of areas: they go into the image's frame, where pixel (i, j) covers
  // [i, i + 1] x [j, j + 1], as the page writers and every renderer take it.
  // Centre lines keep the VAF file's places.
  shift_ = frame.outlines ? 0.5 : 0.0;
  if (frame.xPixelsPerMetre > 0) drawing_.ppmX = frame.xPixelsPerMetre;
  if (frame.yPixelsPerMetre > 0) drawing_.ppmY = frame.yPixelsPerMetre;
}

void DrawingSink::Line(vectoriser::FitPoint from, vectoriser::FitPoint to) {
  ++counters_.lineCount;
  drawing_.segments.push_back(LineSegment{ToPoint(from), ToPoint(to)});
}

void DrawingSink::Arc(const vectoriser::RealArc& a) {
  ++counters_.arcCount;
  drawing_.segments.push_back(ArcSegment{ToPoint(a.centre), a.radius, a.angle1, a.angle2,
                                         ToPoint(a.start), ToPoint(a.end)});
}

void DrawingSink::Bezier(const vectoriser::RealBezier& b) {
  ++counters_.bezierCount;
  drawing_.segments.push_back(
      BezierSegment{ToPoint(b.start), ToPoint(b.control1), ToPoint(b.control2), ToPoint(b.end)});
}

void DrawingSink::BeginObject() {
  ++counters_.objectCount;
  EndObject();
  inObject_ = true;
  objectStart_ = drawing_.segments.size();
}

void DrawingSink::EndObject() {
  if (inObject_ && objectStart_ < drawing_.segments.size())
    drawing_.objects.push_back({objectStart_, drawing_.segments.size(), outlines_});
  inObject_ = false;
}

}  // namespace pixtra::convert
