#include "vectoriser/arc_fit.h"

#include <cmath>
#include <numbers>

#include "vectoriser/pixel_geometry.h"

namespace pixtra::vectoriser {

namespace {

// Angle of p seen from the centre, in tenths of a degree, counterclockwise on
// the screen from +x. The constant is the one the angles were always made with.
double ArcAngle(double cx, double cy, const FitPoint& p) {
  const double dy = cy - p.y;
  const double dx = cx - p.x;
  const double a = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
  return 1800 - 1800 * a / 3.1415926;
}

// The same angle with the true pi, for the unrounded arc.
double TrueArcAngle(double cx, double cy, const FitPoint& p) {
  const double dy = cy - p.y;
  const double dx = cx - p.x;
  const double a = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
  return 1800 - 1800 * a / std::numbers::pi;
}

bool FitsInt16(double v) { return v >= -32768.0 && v <= 32767.0; }

// Which way round the points run and whether they close the circle, from the
// angles of the first, middle and last point; gives angle 1 and angle 2.
void ArcAngles(double as, double am, double ae, double& angle1, double& angle2) {
  double v = am - as;
  double wSpan = ae - as;
  if (v < 0) v += 3600;
  if (wSpan < 0) wSpan += 3600;
  angle1 = as;
  angle2 = ae;
  if (v > wSpan) {  // the points run clockwise
    angle1 = ae;
    angle2 = as;
  }
  if (std::fabs(as - ae) < 10 && std::fabs(as - am) > 10) {
    angle1 = 0;
    angle2 = 3600;
  }
}

struct ArcFit {
  VafArc grid;
  RealArc real;
};

std::optional<ArcFit> FitBoth(const OutlinePointBuffer& buffer) {
  const int count = buffer.count;
  if (count <= 0) return std::nullopt;
  const double n = count;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxxx = 0, syyy = 0, sxxy = 0, sxyy = 0;
  for (int i = 0; i < count; ++i) {
    const double x = buffer.points[i].x;
    const double y = buffer.points[i].y;
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
    sxxx += x * x * x;
    syyy += y * y * y;
    sxxy += x * x * y;
    sxyy += x * y * y;
  }
  const double a = 2 * (sy * sy - n * syy);
  const double b = 2 * (sx * sy - n * sxy);
  const double c = 2 * (sx * sx - n * sxx);
  const double r1 = sxx * sx - n * sxxx + syy * sx - n * sxyy;
  const double r2 = sxx * sy - n * syyy + syy * sy - n * sxxy;
  const double w = a * c - b * b;
  if (w == 0) return std::nullopt;
  const double cxReal = (a * r1 - b * r2) / w;
  const double cyReal = (r2 * c - r1 * b) / w;
  // A rounding slip can make the sum slightly negative; its magnitude is meant.
  const double radiusReal = std::sqrt(std::fabs(
      (syy + sxx - 2 * cxReal * sx + n * cxReal * cxReal - 2 * cyReal * sy + n * cyReal * cyReal) /
      n));
  // Nearly straight runs give huge circles that the record's 16-bit fields
  // cannot hold; such a run is no arc.
  if (!FitsInt16(cxReal) || !FitsInt16(cyReal) || !FitsInt16(radiusReal)) return std::nullopt;
  const double cx = IntegerAboveHalf(cxReal);
  const double cy = IntegerAboveHalf(cyReal);
  const double radius = IntegerAboveHalf(radiusReal);

  double deviationSum = 0;
  for (int i = 0; i < count; ++i) {
    const double dx = buffer.points[i].x - cx;
    const double dy = buffer.points[i].y - cy;
    const double deviation = std::fabs(std::sqrt(dx * dx + dy * dy) - radius);
    if (!(deviation <= 1.3)) return std::nullopt;
    deviationSum += deviation;
  }
  if (deviationSum / n > 1.0) return std::nullopt;

  const FitPoint& first = buffer.points[0];
  const FitPoint& last = buffer.points[count - 1];
  if (!FitsInt16(first.x) || !FitsInt16(first.y) || !FitsInt16(last.x) || !FitsInt16(last.y)) {
    return std::nullopt;
  }
  ArcFit fit;
  VafArc& arc = fit.grid;
  arc.start = {int16_t(first.x), int16_t(first.y)};
  arc.end = {int16_t(last.x), int16_t(last.y)};
  arc.centre = {int16_t(cx), int16_t(cy)};
  arc.radiusX = arc.radiusY = int16_t(radius);
  const FitPoint& middle = buffer.points[count / 2];
  double angle1 = 0, angle2 = 0;
  ArcAngles(ArcAngle(cx, cy, first), ArcAngle(cx, cy, middle), ArcAngle(cx, cy, last), angle1,
            angle2);
  arc.angle1 = int16_t(angle1);
  arc.angle2 = int16_t(angle2);

  // The same arc from the unrounded circle, angles in degrees.
  RealArc& real = fit.real;
  real.start = first;
  real.end = last;
  real.centre = {cxReal, cyReal};
  real.radius = radiusReal;
  ArcAngles(TrueArcAngle(cxReal, cyReal, first), TrueArcAngle(cxReal, cyReal, middle),
            TrueArcAngle(cxReal, cyReal, last), angle1, angle2);
  real.angle1 = angle1 / 10;
  real.angle2 = angle2 / 10;
  return fit;
}

}  // namespace

std::optional<VafArc> FitArc(const OutlinePointBuffer& buffer) {
  std::optional<ArcFit> fit = FitBoth(buffer);
  if (!fit) return std::nullopt;
  return fit->grid;
}

std::optional<RealArc> FitArcPrecise(const OutlinePointBuffer& buffer) {
  std::optional<ArcFit> fit = FitBoth(buffer);
  if (!fit) return std::nullopt;
  return fit->real;
}

}  // namespace pixtra::vectoriser
