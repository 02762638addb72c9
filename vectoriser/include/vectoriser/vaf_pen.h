#pragma once
// Pen layer over the VAF writer: paths are emitted as moves and strokes from
// the current point.

#include "vectoriser/vaf_writer.h"

namespace pixtra::vectoriser {

class VafPen {
 public:
  explicit VafPen(VafWriter& writer) : writer_(writer) {}

  // Sets the current point; writes nothing.
  void MoveTo(int x, int y);
  // Line from the current point to (x, y), which becomes current.
  void LineTo(int x, int y);
  // Arc record with these fields; its end becomes current.
  void ArcTo(const VafArc& arc);
  // Bezier record start -> end with the two control points; end becomes current.
  void BezierTo(VafPoint start, VafPoint end, VafPoint control1, VafPoint control2);
  // Object brackets of one traced path.
  void BeginObject() { writer_.BeginObject(); }
  void EndObject() { writer_.EndObject(); }

  VafPoint current() const { return current_; }
  VafWriter& writer() { return writer_; }

 private:
  VafWriter& writer_;
  VafPoint current_;
};

}  // namespace pixtra::vectoriser
