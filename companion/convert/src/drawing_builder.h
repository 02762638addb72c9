#pragma once
// Collects the segments of a foreign vector file in that file's own
// coordinates and places them in a Drawing: the settings' dpi (lowered when
// the drawing would not fit the 16 bits of a VAF file), the page or the
// drawing's extent as the image frame.

#include <optional>

#include "affine.h"
#include "convert/drawing.h"
#include "convert/result.h"
#include "convert/settings.h"

namespace pixtra::convert {

class DrawingBuilder {
 public:
  // World units of `mmPerUnit` millimetres; y grows upwards when `yUp`.
  // Arc angles are counterclockwise as seen either way.
  DrawingBuilder(double mmPerUnit, bool yUp) : mmPerUnit_(mmPerUnit), yUp_(yUp) {}

  void Line(Point a, Point b);
  // Counterclockwise from angle1 to angle2 (degrees); `reversed` when the
  // path runs it from angle2 back to angle1.
  void Arc(Point centre, double radius, double angle1, double angle2, bool reversed = false);
  void Bezier(Point from, Point c1, Point c2, Point to);
  void BeginObject();
  void EndObject();
  // The frame of the image in world units, when the file names one.
  void SetPage(const Box& page) { page_ = page; }
  // The world unit, when the file tells it only after its entities are read.
  void SetUnit(double mmPerUnit) { mmPerUnit_ = mmPerUnit; }
  size_t size() const { return world_.segments.size(); }
  Box WorldExtent() const { return ExtentOf(world_); }

  // Appends everything `other` collected, mapped by `m` (world to world):
  // arcs under a map that is not conformal become lines. Counts the added
  // segments against `budget`; false (nothing more added) once it is spent.
  bool AppendMapped(const DrawingBuilder& other, const Matrix& m, size_t& budget);

  Result<Drawing> Finish(const ConvertSettings& s);

 private:
  double mmPerUnit_;
  bool yUp_;
  Drawing world_;
  std::optional<size_t> objectStart_;
  std::optional<Box> page_;
};

}  // namespace pixtra::convert
