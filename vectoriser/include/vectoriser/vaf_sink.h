#pragma once
// The GeometrySink of a VAF file: the run's frame and records through the
// VAF writer, which counts them and keeps the bounding box.

#include "vectoriser/geometry_sink.h"
#include "vectoriser/vaf_writer.h"

namespace pixtra::vectoriser {

class VafSink : public GeometrySink {
 public:
  // `writer` is open and outlives the sink.
  explicit VafSink(VafWriter& writer) : writer_(writer) {}

  bool subPixel() const override { return false; }
  // ResetTotals, the header and resolution records and the four count records.
  void StartDrawing(const DrawingFrame& frame) override;
  void Line(FitPoint from, FitPoint to) override;
  void Arc(const RealArc& arc) override;
  void Bezier(const RealBezier& bezier) override;
  void BeginObject() override { writer_.BeginObject(); }
  void EndObject() override { writer_.EndObject(); }
  // Patches counts and box into the file.
  void FinishDrawing() override { writer_.FinishFile(); }
  const RunCounters& counters() const override { return writer_.counters(); }
  bool failed() const override { return writer_.vafWriteFailed(); }

 private:
  VafWriter& writer_;
};

}  // namespace pixtra::vectoriser
