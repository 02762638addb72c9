#pragma once
// A 2-D affine map in PostScript's convention: (x, y) goes to
// (a x + c y + e, b x + d y + f); A.Then(B) applies A first, then B.

#include <cmath>

#include "convert/drawing.h"

namespace pixtra::convert {

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Point ApplyVector(Point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  Matrix Then(const Matrix& m) const {
    return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
            c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
  }
  // Uniform scale (with a possible mirror) and no shear: circles stay circles.
  bool Conformal(double& scale, bool& mirrored) const {
    double sx = std::hypot(a, b), sy = std::hypot(c, d);
    if (!(sx > 0) || std::fabs(sx - sy) > 1e-9 * sx || std::fabs(a * c + b * d) > 1e-9 * sx * sx) {
      return false;
    }
    scale = sx;
    mirrored = a * d - b * c < 0;
    return true;
  }
  // Where angle `degrees` (counterclockwise, y up) points after the map,
  // for a conformal map.
  double MapAngle(double degrees, bool mirrored) const {
    double rot = std::atan2(b, a) * 180 / 3.14159265358979323846;
    return mirrored ? rot - degrees : rot + degrees;
  }
};

}  // namespace pixtra::convert
