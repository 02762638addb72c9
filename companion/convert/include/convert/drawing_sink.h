#pragma once
// The engine's geometry straight into a Drawing: a sub-pixel GeometrySink
// for runs whose result goes to a writer without a VAF file in between.
// The objects of an outline-mode run are closed boundaries of ink and
// marked filled and placed in the image's frame: pixel (i, j) covers
// [i, i + 1] x [j, j + 1], as a page covers the image. Centre lines keep the
// VAF file's places (pixel centres at whole numbers).

#include "convert/drawing.h"
#include "vectoriser/geometry_sink.h"

namespace pixtra::convert {

class DrawingSink : public vectoriser::GeometrySink {
 public:
  bool subPixel() const override { return true; }
  // Size and resolution (the default where the bitmap names none); clears the drawing.
  void StartDrawing(const vectoriser::DrawingFrame& frame) override;
  void Line(vectoriser::FitPoint from, vectoriser::FitPoint to) override;
  void Arc(const vectoriser::RealArc& arc) override;
  void Bezier(const vectoriser::RealBezier& bezier) override;
  // An object that took no segment is dropped, as the VAF reader drops it.
  void BeginObject() override;
  void EndObject() override;
  void FinishDrawing() override { EndObject(); }
  const vectoriser::RunCounters& counters() const override { return counters_; }
  bool failed() const override { return false; }

  const Drawing& drawing() const { return drawing_; }
  Drawing& drawing() { return drawing_; }

 private:
  Drawing drawing_;
  vectoriser::RunCounters counters_;
  Point ToPoint(vectoriser::FitPoint p) const;

  bool outlines_ = false;  // outline mode: every object is filled
  double shift_ = 0;       // added to every coordinate
  bool inObject_ = false;
  size_t objectStart_ = 0;
};

}  // namespace pixtra::convert
